#pragma once

#include "App/HandheldRecord.h"
#include "App/ui/AppServices.h"
#include "App/ui/Dialogs.h"
#include "App/ui/ScreenHost.h"
#include "App/ui/ScreenParts.h"
#include "UI/BusyHold.h"

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

namespace pole {

// What the screen frame reads of sync.
struct SyncState {
    std::function<bool()> configured;
    std::function<bool()> disabled;
};

// What every room shares, each part its own object: the outside services,
// the window and its dialogs, the status line, the screen host, the
// settings in force, the open database, the owner of the handheld record,
// the busy state and whether a sync runs. A room receives the parts it
// uses; what it asks of another room comes through its own constructor.
class ScreenContext {
public:
    // `syncState` is what the screen frame shows of sync: a stored login,
    // and the active configuration's sync switch.
    ScreenContext(AppServices services, SyncState syncState);
    ~ScreenContext();
    ScreenContext(const ScreenContext&) = delete;
    ScreenContext& operator=(const ScreenContext&) = delete;

    const AppServices& services() const { return services_; }
    Dialogs& dialogs() { return dialogs_; }
    StatusLine& status() { return status_; }
    // The screen shown and the page it is built in.
    ScreenHost& screens() { return screens_; }
    SettingsInForce& inForce() { return inForce_; }
    OpenDatabase& openDatabase() { return database_; }
    // The record the screens work on, the one writer of it and of its saves.
    HandheldRecord& record() { return record_; }
    SyncRun& syncRun() { return sync_; }

    // A room's `Parts`: a plain struct of references, each member given the
    // part of its type (const where the member is).
    template <class Parts, std::size_t count = 1>
    Parts partsFor() {
        static_assert(count <= partCount, "a Parts struct holds references to parts, each at most once");
        if constexpr (fills<Parts>(std::make_index_sequence<count>{}))
            return make<Parts>(std::make_index_sequence<count>{});
        else
            return partsFor<Parts, count + 1>();
    }

private:
    // Stands for a part in a `Parts` initialiser and becomes the part its
    // member names.
    class AnyPart {
    public:
        explicit AnyPart(ScreenContext& context) : context_(context) {}
        operator const AppServices&() const { return context_.services_; }
        operator Dialogs&() const { return context_.dialogs_; }
        operator StatusLine&() const { return context_.status_; }
        operator ScreenHost&() const { return context_.screens_; }
        operator SettingsInForce&() const { return context_.inForce_; }
        operator OpenDatabase&() const { return context_.database_; }
        operator HandheldRecord&() const { return context_.record_; }
        operator BusyCount&() const { return context_.busy_; }
        operator SyncRun&() const { return context_.sync_; }

    private:
        ScreenContext& context_;
    };
    static constexpr std::size_t partCount = 9;

    // Whether `Parts` has as many members as `index` counts.
    template <class Parts, std::size_t... index>
    static constexpr bool fills(std::index_sequence<index...>) {
        return requires(AnyPart part) { Parts{((void)index, part)...}; };
    }
    template <class Parts, std::size_t... index>
    Parts make(std::index_sequence<index...>) {
        return Parts{((void)index, AnyPart(*this))...};
    }

    // A save's outcome on the status line; a failure on HOME in a dialog
    // too, once for the same changes.
    class StatusReport final : public SaveReport {
    public:
        StatusReport(StatusLine& status, ScreenHost& screens, Dialogs& dialogs)
            : status_(status), screens_(screens), dialogs_(dialogs) {}
        void saved(const std::string& text) override;
        void failed(const std::string& reason, bool repeated) override;

    private:
        StatusLine& status_;
        ScreenHost& screens_;
        Dialogs& dialogs_;
    };

    const AppServices services_;
    StatusLine status_;
    SettingsInForce inForce_;
    // Released after the screens, before the settings the dialogs read.
    Dialogs dialogs_{status_, inForce_};
    OpenDatabase database_;
    BusyCount busy_;
    SyncRun sync_;
    StatusReport report_{status_, screens_, dialogs_};
    HandheldRecord record_{[this] { return database_.get(); }, report_};
    // Released first.
    ScreenHost screens_;
};

}  // namespace pole
