#include "SyncTestSupport.h"

#include "Configuration/Files.h"
#include "Records/BackupStore.h"
#include "Records/Statement.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace {

using norv::test::refusalOf;
using norv::test::pythonDigest;
using norv::test::StoreFixture;
using norv::test::TempDir;
using norv::test::writeFile;

// The documented example record: id 7, a draft with two fields, one
// construction code, two custom values and a three-byte photo in slot 2.
constexpr const char* exampleRecord =
    "INSERT INTO inspections(id,uuid,created_local,status,customer,pole_number,township_direction,"
    "range_direction,EDM,species,construction_codes,ext_int_1,ext_bool_2,image_2_mime,image_2_data) VALUES"
    "(7,'U-1','2024-05-06T07:08:09.010','Draft','Co','P1','N','W',120,'DF','A1',-3,1,'image/png',x'010203')";

TEST(RecordDigest, WorkedExampleMatchesAnIndependentStream) {
    StoreFixture store;
    store.query(exampleRecord);
    const auto digest = store.db().recordDigest();
    EXPECT_EQ(digest, pythonDigest("example"));
    EXPECT_EQ(digest, pythonDigest(store.file.string()));
    EXPECT_EQ(digest.size(), 64u);
    EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(RecordDigest, EmptyDatabaseHasTheDigestOfNoBytes) {
    StoreFixture store;
    EXPECT_EQ(store.db().recordDigest(), pole::sha256Hex(std::span<const std::uint8_t>()));
    EXPECT_EQ(store.db().recordDigest(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// Records covering every item kind: reals that need 17 digits, an exponent,
// NULL against empty texts, media files named by records, drawing bytes.
TEST(RecordDigest, RichRecordsMatchTheIndependentStream) {
    StoreFixture store;
    std::filesystem::create_directories(store.dir / "media");
    writeFile(store.dir / "media/a.jpg", "\xFF\xD8\xFF photo a");
    writeFile(store.dir / "media/d.bin", "drawing file");
    store.query(fmt::format(
        "INSERT INTO inspections(uuid,created_local,status,customer,township,range_number,section,notes,vintage,"
        "class,photo1,photo3,drawing_path,inspection_methods,construction_codes,ext_float_1,ext_float_2,ext_text_3,"
        "ext_bool_1,latitude,longitude,GPSHorizontalAccuracy,GPSFixQuality,GPSPositionSource,image_1_mime,"
        "image_1_data) VALUES"
        "('{{A}}','2024-01-02T03:04:05.006','Completed','Ünïcode',12,3,36,'n','','4','{0}','','{1}',"
        "'Visual,Sound & Bore','C5,A1,b2',0.1,0.00001234,'',0,0.1,-122.5,3.25,4,2,'image/jpeg',x'FFD8FF00'),"
        "('{{B}}','2024-01-02T03:04:06.000','Draft','Co',NULL,NULL,NULL,'',NULL,NULL,NULL,NULL,'/elsewhere/x',"
        "'','',1e300,NULL,NULL,NULL,45,7,NULL,NULL,NULL,NULL,NULL)",
        (store.dir / "media/a.jpg").string(), (store.dir / "media/d.bin").string()));
    // The second record's drawing is read from its bytes; its path is never opened.
    store.query("UPDATE inspections SET drawing_data=x'0A0B' WHERE uuid='{B}'");
    EXPECT_EQ(store.db().recordDigest(), pythonDigest(store.file.string()));
}

// Records with every optional value next to records without any, in both
// orders: each record's items are its own.
TEST(RecordDigest, AlternatingRecordsMatchTheIndependentStream) {
    StoreFixture store;
    norv::test::insertAlternatingRecords(store);
    EXPECT_EQ(store.db().recordDigest(), pythonDigest(store.file.string()));
}

// Photos named by many records are hashed from both ends of the list at
// once, a file named twice only once. Inside an open transaction the digest
// holds the transaction's changes, as the sync steps that check it there need.
TEST(RecordDigest, ManyMediaFilesAndUncommittedChangesMatchTheIndependentStream) {
    StoreFixture store;
    std::filesystem::create_directories(store.dir / "media");
    const auto photo = [&store](int n) { return store.dir / fmt::format("media/p{}.jpg", n); };
    std::string rows;
    for (int i = 0; i < 40; ++i) {
        writeFile(photo(i), "\xFF\xD8\xFF photo " + std::to_string(i));
        rows += fmt::format("{}('{{P{}}}','2024-01-02T03:04:05.006','Draft','Co','{}','{}')", i ? "," : "", i,
                            photo(i).string(), photo(i / 2).string());
    }
    store.query("INSERT INTO inspections(uuid,created_local,status,customer,photo1,photo2) VALUES" + rows);
    const auto committed = store.db().recordDigest();
    EXPECT_EQ(committed, pythonDigest(store.file.string()));
    pole::SavepointGuard open(store.db().connection());
    pole::execSql(store.db().connection(), "UPDATE inspections SET notes='changed' WHERE id=3");
    const auto inside = store.db().recordDigest();
    EXPECT_NE(inside, committed);
    open.release();
    EXPECT_EQ(inside, pythonDigest(store.file.string()));
}

TEST(RecordDigest, DistinguishesStoredValues) {
    struct Case {
        const char* name;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"NULL and empty field", "UPDATE inspections SET vintage=NULL", "UPDATE inspections SET vintage=''"},
        {"integer and text custom value", "UPDATE inspections SET ext_int_1=5",
         "UPDATE inspections SET ext_text_1='5'"},
        {"absent and false bool", "UPDATE inspections SET ext_bool_1=NULL", "UPDATE inspections SET ext_bool_1=0"},
        {"GPS fix quality", "UPDATE inspections SET latitude=1,longitude=2,GPSFixQuality=1",
         "UPDATE inspections SET latitude=1,longitude=2,GPSFixQuality=2"},
        {"one photo byte", "UPDATE inspections SET image_1_mime='image/png',image_1_data=x'00'",
         "UPDATE inspections SET image_1_mime='image/png',image_1_data=x'01'"},
        {"empty and missing drawing bytes", "UPDATE inspections SET drawing_data=NULL",
         "UPDATE inspections SET drawing_data=x''"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoreFixture store;
        store.query(exampleRecord);
        store.query(c.first);
        const auto first = store.db().recordDigest();
        EXPECT_EQ(first, pythonDigest(store.file.string()));
        store.query(c.second);
        EXPECT_NE(store.db().recordDigest(), first);
        EXPECT_EQ(store.db().recordDigest(), pythonDigest(store.file.string()));
    }
}

// Odd stored values: texts in number columns, numbers in text columns,
// blobs, NULL against empty, unicode, reals at their limits, code lists with
// blanks and repeats, photo slots half set. Each record keeps the digest it
// had when the records were read into full records first; where the values
// are of their columns' own kinds the independent stream agrees too.
TEST(RecordDigest, OddStoredValuesKeepTheirDigest) {
    struct Case {
        const char* name;
        const char* columns;
        const char* values;
        const char* digest;
        bool ownKinds;
    };
    const Case cases[] = {
        {"NULL against empty texts and unicode",
         "location,inspector,notes,vintage,species,class,photo1,drawing_path,ext_text_1,ext_text_2,"
         "inspection_methods,construction_codes",
         "'\u00dcn\u00efcode \u65e5\u672c \U0001F332','','',NULL,'','\u00e9t\u00e9',NULL,'','','\u2713',NULL,''",
         "4a5fa83ba0ac575670a4d11e0ea50353eec867de444d88a440097ce352545f99", true},
        {"photos named, missing and half set",
         "photo1,photo2,photo3,drawing_path,image_1_mime,image_2_mime,image_2_data,image_3_data",
         "'media/a.jpg','','media/a.jpg','media/d.bin','image/png',NULL,x'',x'00FF'",
         "d26d7a66d5c7cb77f655537d2bb969a22a5f93ee643a760e7e553aac9dc987e2", false},
        {"drawing bytes empty beside a drawing path", "drawing_path,drawing_data", "'media/d.bin',x''",
         "433034e36af2a80f579c7354a36eebdae1bf399771ee9528d1e954e8e9b05d91", true},
        {"code lists with blanks, repeats and unicode", "inspection_methods,construction_codes",
         "' Visual ,,Visual,\tSound & Bore\r\n, ','b2, A1 ,a1,\u00c41,A1,  ,'",
         "5895903986a8b5c19e0db8672724cce8849a0935c76d6d4b7ae830a0355106f9", true},
        {"reals at their limits and integers at theirs",
         "ext_int_1,ext_int_2,ext_float_1,ext_float_2,ext_float_3,ext_float_4,ext_bool_1,ext_bool_2,EDM",
         "9223372036854775807,-9223372036854775808,-0.0,4.9e-324,1.7976931348623157e308,0.30000000000000004,0,1,0",
         "4abb77ee9a7de986bc84555c79e3f98bf0fa1cf2f9381895ccafd0ee08e6cba0", true},
        {"reals of every size, infinite ones too",
         "ext_float_1,ext_float_2,ext_float_3,ext_float_4,ext_float_5,latitude,longitude,GPSHorizontalAccuracy,GPSHDOP",
         "1e999,-1e999,1e21,123456789012345678,1e-5,1.0/3,-2.5e-310,100000000000000000000000.0,0.5",
         "e85a7260bca76961632fc02e39c5d1c97dc351407e99e1f12e0ea69d316c68ef", true},
        {"GPS with every reading and without a longitude",
         "latitude,longitude,GPSDateTimeUTC,GPSHorizontalAccuracy,GPSFixQuality,GPSSatellitesUsed,GPSHDOP,"
         "GPSAccuracyMethod",
         "-89.999999999999986,179.99999999999997,NULL,0.0,0,12,99.5,3",
         "c9990e1ed16d417b39e66c72178def3698cd2f76075e90af7aa6bd560ab35cee", true},
        {"a latitude alone", "latitude,GPSFixQuality", "45.5,2",
         "c1d1ff208e5b430ef12cf9384b99b21ac4a73f344aae686ad725caaf01ac46b3", true},
        {"texts in number columns and numbers in text columns",
         "township,range_number,ext_int_1,ext_int_2,ext_float_1,ext_text_1,ext_text_2,vintage,GPSPositionSource,"
         "latitude,longitude,GPSFixQuality,GPSHDOP",
         "'12x',3.75,'abc',2.5,'n/a',42,1.5,7,'2',1,'2','many','x'",
         "81961f08467a2b38068dd1b8f8ab7f1458ba2185efa05fdeab557f84b4e8efff", false},
        {"numbers past 32 bits where 32 are kept", "township,range_number,latitude,longitude,GPSSatellitesUsed",
         "4294967301,-2147483649,1,2,8589934593",
         "e9acd9f0b160062e71717940cb4ce575ed5d26b0d3da4076284cb046401c6074", false},
        {"blobs and bytes that are not UTF-8 in text columns",
         "notes,ext_text_3,species,image_1_mime,image_1_data,construction_codes",
         "CAST(x'6100FF62' AS TEXT),x'00FF',x'C0AF',x'FE',x'01',CAST(x'412C00422C' AS TEXT)",
         "724b0e7a6de22da020c9792bf4294263a41b7f4b90074af70e7987b75e3879a6", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoreFixture store;
        std::filesystem::create_directories(store.dir / "media");
        writeFile(store.dir / "media/a.jpg", "\xFF\xD8\xFF photo a");
        writeFile(store.dir / "media/d.bin", "drawing file");
        store.query(exampleRecord);
        store.query(fmt::format("INSERT INTO inspections(id,uuid,created_local,status,customer,{}) "
                                "SELECT 9,'U-9','2024-05-06T07:08:09.010','Completed','Co',{}",
                                c.columns, c.values));
        const auto digest = store.db().recordDigest();
        EXPECT_EQ(digest, c.digest);
        if (c.ownKinds) {
            EXPECT_EQ(digest, pythonDigest(store.file.string()));
        }
    }
}

TEST(RecordDigest, ChangesWithANamedMediaFileButNotWithReadsOrVacuum) {
    StoreFixture store;
    std::filesystem::create_directories(store.dir / "media");
    const auto photo = store.dir / "media/a.jpg";
    writeFile(photo, "\xFF\xD8\xFF one");
    store.query(exampleRecord);
    store.query(fmt::format("UPDATE inspections SET photo2='{}'", photo.string()));
    const auto before = store.db().recordDigest();
    (void)store.db().searchInspections("");
    store.query("VACUUM");
    EXPECT_EQ(store.db().recordDigest(), before);
    writeFile(photo, "\xFF\xD8\xFF two");
    EXPECT_NE(store.db().recordDigest(), before);
}

TEST(RecordDigest, MediaFilesAreReadOnlyInsideTheMediaFolder) {
    TempDir outside;
    writeFile(outside / "secret.jpg", "\xFF\xD8\xFF secret");
    struct Case {
        std::string update;
        std::string error;
    };
    const Case cases[] = {
        {"UPDATE inspections SET drawing_path='MEDIA/gone.bin'", "Cannot read synchronization file."},
        {"UPDATE inspections SET photo1='" + (outside / "secret.jpg").string() + "'",
         "Cannot read synchronization file."},
        {"UPDATE inspections SET photo1='MEDIA/link.jpg'", "Cannot read synchronization file."},
        {"UPDATE inspections SET photo3=CAST(x'4D45444941FF2E6A7067' AS TEXT)", "Invalid UTF-8."},
        {"UPDATE inspections SET drawing_path='MEDIA/gone.bin',drawing_data=x'01'", "(no error)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.update);
        StoreFixture store;
        std::filesystem::create_directories(store.dir / "media");
        std::filesystem::create_symlink(outside / "secret.jpg", store.dir / "media/link.jpg");
        store.query(exampleRecord);
        auto update = c.update;
        if (const auto at = update.find("MEDIA"); at != std::string::npos)
            update.replace(at, 5, (store.dir / "media").string());
        store.query(update);
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { (void)store.db().recordDigest(); }), c.error);
    }
}

// Files are hashed ahead on other threads: many records sharing and naming
// files still give the independent stream's digest, and of several bad
// files the one the stream meets first decides the error.
TEST(RecordDigest, FilesHashedAheadKeepTheStreamAndItsFirstFault) {
    {
        StoreFixture store;
        std::filesystem::create_directories(store.dir / "media");
        std::string inserts;
        for (int i = 0; i < 60; ++i) {
            const auto photo = store.dir / fmt::format("media/p{}.jpg", i % 25);
            writeFile(photo, fmt::format("\xFF\xD8\xFF photo {}", i % 25));
            inserts += fmt::format("INSERT INTO inspections(uuid,created_local,customer,photo{},drawing_path) "
                                   "VALUES('{{U{}}}','2024-01-02T03:04:05.006','Co','{}','{}');",
                                   1 + i % 3, i, photo.string(), i % 4 ? "" : photo.string());
        }
        store.query(inserts);
        EXPECT_EQ(store.db().recordDigest(), pythonDigest(store.file.string()));
    }
    struct Case {
        const char* newer;  // photo1 of the record the stream meets first
        const char* older;
        const char* error;
    };
    const Case cases[] = {
        {"x'4D45444941FF2E6A7067'", "'gone.jpg'", "Invalid UTF-8."},
        {"'gone.jpg'", "x'4D45444941FF2E6A7067'", "Cannot read synchronization file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        StoreFixture store;
        std::filesystem::create_directories(store.dir / "media");
        store.query(fmt::format("INSERT INTO inspections(id,uuid,created_local,customer,photo1) VALUES"
                                "(1,'{{A}}','2024-01-02T03:04:05.006','Co',CAST({} AS TEXT)),"
                                "(2,'{{B}}','2024-01-02T03:04:05.006','Co',CAST({} AS TEXT))",
                                c.older, c.newer));
        EXPECT_EQ(norv::test::refusalOf<std::runtime_error>([&] { (void)store.db().recordDigest(); }), c.error);
    }
}

// Enough records for the digest to read them in two halves at once, the
// older half handed on in pieces with the files it names announced, some
// files named from both halves; inside a transaction the shared connection
// reads them all alone. Both give the independent stream's digest, and of
// bad files the one the stream meets first decides the error.
TEST(RecordDigest, RecordsReadInTwoHalvesKeepTheStreamAndItsFirstFault) {
    StoreFixture store;
    const auto media = store.dir / "media";
    std::filesystem::create_directories(media);
    for (int i = 0; i < 13; ++i) writeFile(media / fmt::format("p{}.jpg", i), fmt::format("\xFF\xD8\xFF photo {}", i));
    writeFile(media / "d.bin", "drawing file");
    store.query(fmt::format(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000) "
        "INSERT INTO inspections(id,uuid,created_local,status,customer,notes,vintage,township,inspection_methods,"
        "construction_codes,ext_int_1,ext_float_1,ext_text_1,ext_bool_1,latitude,longitude,GPSFixQuality,"
        "image_1_mime,image_1_data,photo1,photo3,drawing_path) "
        "SELECT i*3,'U-'||i,'2024-01-02T03:04:05.006',CASE WHEN i%2 THEN 'Completed' ELSE 'Draft' END,"
        "'\u00dcn\u00ef '||i,CASE WHEN i%5 THEN 'n'||i ELSE '' END,CASE WHEN i%3 THEN '19'||(i%100) END,"
        "CASE WHEN i%4 THEN i%999+1 END,CASE WHEN i%6=0 THEN ' Visual ,Sound & Bore,Visual' ELSE '' END,"
        "'B'||(i%7)||',A1',CASE WHEN i%2 THEN i*1000003 END,CASE WHEN i%3 THEN i/7.0 END,"
        "CASE WHEN i%4 THEN '\u00fc'||i END,CASE WHEN i%5 THEN i%2 END,CASE WHEN i%8 THEN 45+i/1e4 END,-122.5,"
        "CASE WHEN i%9 THEN i%5 END,CASE WHEN i%10=0 THEN 'image/jpeg' END,"
        "CASE WHEN i%10=0 THEN CAST(printf('%d',i) AS BLOB) END,"
        "CASE WHEN i%97=0 THEN '{0}/p'||(i%13)||'.jpg' END,CASE WHEN i%101=0 THEN '{0}/p'||(i%5)||'.jpg' END,"
        "CASE WHEN i%89=0 THEN '{0}/d.bin' END FROM n",
        media.string()));
    const auto digest = store.db().recordDigest();
    EXPECT_EQ(digest, pythonDigest(store.file.string()));
    {
        pole::SavepointGuard open(store.db().connection());
        EXPECT_EQ(store.db().recordDigest(), digest);
    }

    struct Case {
        const char* newest;  // photo2 of the newest record, met first
        const char* oldest;
        const char* error;
    };
    const Case cases[] = {
        {"x'4D45444941FF2E6A7067'", "'gone.jpg'", "Invalid UTF-8."},
        {"'gone.jpg'", "x'4D45444941FF2E6A7067'", "Cannot read synchronization file."},
        {"NULL", "'gone.jpg'", "Cannot read synchronization file."},
        {"NULL", "x'4D45444941FF2E6A7067'", "Invalid UTF-8."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        store.query(fmt::format("UPDATE inspections SET photo2=CAST({} AS TEXT) WHERE id=9000;"
                                "UPDATE inspections SET photo2=CAST({} AS TEXT) WHERE id=3",
                                c.newest, c.oldest));
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { (void)store.db().recordDigest(); }), c.error);
    }
    store.query("UPDATE inspections SET photo2=NULL");
    EXPECT_EQ(store.db().recordDigest(), digest);
}

// The older half's stream is held in memory until the newer half is hashed:
// photos stored in its records, more bytes than it holds at once, make its
// reading wait for them to be taken, and the stream stays whole.
TEST(RecordDigest, StoredPhotosOfTheOlderHalfBeyondWhatIsHeldKeepTheStream) {
    StoreFixture store;
    // The oldest records (the older half) hold large photos, the newer ones
    // are many and small.
    store.query(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<20000) "
        "INSERT INTO inspections(id,uuid,created_local,customer,notes,drawing_data,image_1_mime,image_1_data,"
        "image_3_mime,image_3_data) "
        "SELECT i,'U-'||i,'2024-01-02T03:04:05.006','Co','n'||i,CASE WHEN i%7=0 THEN randomblob(10000+i) END,"
        "CASE WHEN i<=30 THEN 'image/jpeg' END,CASE WHEN i<=30 THEN randomblob(3000000+i) END,"
        "CASE WHEN i BETWEEN 20 AND 50 THEN 'image/png' END,"
        "CASE WHEN i BETWEEN 20 AND 50 THEN randomblob(1500000+i) END FROM n WHERE i<=50 OR i>10000");
    const auto digest = store.db().recordDigest();
    EXPECT_EQ(digest, pythonDigest(store.file.string()));
    pole::SavepointGuard open(store.db().connection());
    EXPECT_EQ(store.db().recordDigest(), digest);
}

TEST(RecordDigest, AnOlderPhotoLargerThanWhatIsHeldStillComesThrough) {
    StoreFixture store;
    // Ids far enough apart to be read in two halves; the older one holds a
    // photo larger than the stream may hold at once.
    store.query(
        "INSERT INTO inspections(id,uuid,created_local,customer,image_1_mime,image_1_data) "
        "VALUES(1,'U-1','2024-01-02T03:04:05.006','Co','image/jpeg',randomblob(70000000)),"
        "(5000,'U-5000','2024-01-02T03:04:05.006','Co',NULL,NULL)");
    EXPECT_EQ(store.db().recordDigest(), pythonDigest(store.file.string()));
}

TEST(RecordDigest, IdsAtBothEndsOfTheRangeAreReadInTwoHalves) {
    StoreFixture store;
    store.query(
        "INSERT INTO inspections(id,uuid,created_local,customer) VALUES"
        "(-9223372036854775807,'U-low','2024-01-02T03:04:05.006','Co'),"
        "(0,'U-0','2024-01-02T03:04:05.006','Co'),"
        "(9223372036854775807,'U-high','2024-01-02T03:04:05.006','Co')");
    EXPECT_EQ(store.db().recordDigest(), pythonDigest(store.file.string()));
}

TEST(RecordDigest, UploadPreparationDigestsTheRecordsOfItsBackup) {
    StoreFixture store;
    store.query(exampleRecord);
    const auto backup = store.dir / "upload.norvbackup";
    const auto digest = store.db().prepareSyncUpload(backup);
    EXPECT_EQ(digest, store.db().recordDigest());
    EXPECT_EQ(norv::test::sqlite(backup, "SELECT id,uuid FROM inspections; SELECT count(*) FROM norv_backup_metadata"),
              "7|U-1\n1\n");

    // A failing backup leaves no file and no open transaction behind.
    const auto missing = store.dir / "no-folder/upload.norvbackup";
    EXPECT_NE(refusalOf<std::runtime_error>([&] { (void)store.db().prepareSyncUpload(missing); }), "(no error)");
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_TRUE(sqlite3_get_autocommit(store.db().connection()));
}

// Another connection to the store, without waiting for locks.
struct OtherConnection {
    explicit OtherConnection(const std::filesystem::path& file) {
        sqlite3_open(file.c_str(), &handle);
        sqlite3_busy_timeout(handle, 0);
    }
    ~OtherConnection() { sqlite3_close(handle); }
    int run(const char* sql) const { return sqlite3_exec(handle, sql, nullptr, nullptr, nullptr); }
    sqlite3* handle = nullptr;
};

TEST(RecordDigest, UploadSnapshotDigestsTheRecordsOfItsBackupWhileOthersCommit) {
    // Another connection commits while the snapshot is held; with no other
    // writer at the start the digest reads on connections of its own, with
    // one it reads on the store's.
    for (const bool otherWrites : {false, true}) {
        SCOPED_TRACE(otherWrites ? "another connection writing" : "no other writer");
        StoreFixture store;
        // Ids far enough apart to be read in two halves.
        store.query(
            "INSERT INTO inspections(id,uuid,created_local,customer,pole_number) VALUES"
            "(1,'U-1','2024-01-02T03:04:05.006','Co','P1'),(5000,'U-5000','2024-01-02T03:04:05.006','Co','P2')");
        const auto expected = pythonDigest(store.file.string());
        const OtherConnection other(store.file);
        if (otherWrites) {
            ASSERT_EQ(other.run("BEGIN IMMEDIATE"), SQLITE_OK);
        }
        {
            pole::UploadSnapshot snapshot(store.db());
            ASSERT_EQ(other.run(otherWrites ? "DELETE FROM inspections WHERE id=1; COMMIT"
                                            : "DELETE FROM inspections WHERE id=1"),
                      SQLITE_OK);
            EXPECT_EQ(snapshot.recordDigest(), expected);
            const auto backup = store.dir / "upload.norvbackup";
            snapshot.createBackup(backup);
            EXPECT_EQ(norv::test::sqlite(backup, "SELECT group_concat(id) FROM inspections"), "1,5000\n");
            snapshot.release();
        }
        EXPECT_TRUE(sqlite3_get_autocommit(store.db().connection()));
        EXPECT_NE(store.db().recordDigest(), expected);
    }
}

}  // namespace
