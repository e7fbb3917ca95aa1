"""Runs scripts/check-layering on small source trees planted for each case."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-layering"

# A clean tree using each allowed form: own folder, a lower folder, a sibling
# by its plain name, ../ into a lower folder, Qt Widgets in ui/, QtGui outside
# ui/, the entry point starting its own folder's window, the invoice rules
# below Records.
CLEAN = {
    "Platform/Files.h": "#include <string>\n",
    "Records/Database.h": '#include "Platform/Files.h"\n#include <Platform/Files.h>\n#include <QImage>\n',
    "Records/Store.cpp": '#include "Database.h"\n#include "../Platform/Files.h"\n#include "InvoiceRules/Design.h"\n',
    "InvoiceRules/Design.h": '#include "Platform/Files.h"\n',
    "App/Mode.h": '#include "Records/Database.h"\n',
    "App/ui/App.h": "#include <QWidget>\n#include <QtWidgets/QToolBar>\n#include \"App/Mode.h\"\n",
    "App/main.cpp": '#include "App/ui/App.h"\n',
    "Entry/ui/Form.cpp": '#include "UI/ui/Dialog.h"\n#include <QLabel>\n',
    "UI/ui/Dialog.h": "#include <QDialog>\n",
}

# Each case adds one file to the clean tree; the script must fail and name it.
VIOLATIONS = [
    ("Records/Bad.cpp", "#include <App/ui/App.h>\n", "Records is below App"),
    ("Records/Bad.cpp", '#include "../App/ui/App.h"\n', "Records is below App"),
    ("Records/Bad.cpp", '#  include "App/Mode.h"\n', "Records is below App"),
    ("Records/Bad.cpp", "#include <QToolBar>\n", "Qt Widgets outside ui/"),
    ("Records/Bad.cpp", "#include <qtoolbar.h>\n", "Qt Widgets outside ui/"),
    ("Records/Bad.cpp", "#include <QtWidgets/QWidget>\n", "Qt Widgets outside ui/"),
    ("Records/Bad.cpp", "#include <QtWidgets>\n", "Qt Widgets outside ui/"),
    ("Records/Bad.cpp", "#include <QSvgWidget>\n", "Qt Widgets outside ui/"),
    ("Entry/Rules.cpp", "#include <QLabel>\n", "Qt Widgets outside ui/"),
    ("UI/ui/Keypad.cpp", '#include "Records/Database.h"\n', "UI is below Records"),
    ("App/Mode.cpp", "#include <QWidget>\n", "Qt Widgets outside ui/"),
    ("App/Mode.cpp", '#include "ui/App.h"\n', "reaches into App/ui from outside ui/"),
    ("Entry/Rules.cpp", "#include <UI/ui/Dialog.h>\n", "reaches into UI/ui from outside ui/"),
    ("App/main.cpp", '#include "App/ui/App.h"\n#include "UI/ui/Dialog.h"\n', "reaches into UI/ui from outside ui/"),
    ("Entry/main.cpp", '#include "App/ui/App.h"\n', "Entry is below App"),
    ("InvoiceRules/Bad.cpp", '#include "Records/Database.h"\n', "InvoiceRules is below Records"),
    ("InvoiceRules/Bad.cpp", '#include "UI/ui/Dialog.h"\n', "InvoiceRules is below UI"),
    ("Records/Bad.cpp", '#include "Invoice/Engine.h"\n', "Records is below Invoice"),
    ("Sync/Bad.cpp", '#include "Tablet/Form.h"\n', "Sync and Tablet stand side by side"),
    ("Invoice/Bad.cpp", '#include "../Weather/Nws.h"\n', "Invoice and Weather stand side by side"),
    ("Mapping/Client.cpp", '#include "App/ui/App.h"\n', "folder is not placed in the folder order"),
    ("Records/Print.cpp", "#include <QPrinter>\n", "Qt Widgets outside ui/"),
    ("Records/Print.cpp", "#include <QtPrintSupport/QPrintDialog>\n", "Qt Widgets outside ui/"),
    ("Records/Quick.cpp", "#include <QtQuickWidgets>\n", "Qt Widgets outside ui/"),
    ("Records/Bad.cpp", '#define WINDOW "App/ui/App.h"\n#include WINDOW\n', "include written through a macro"),
    ("Records/Bad.cpp", "#include QT_STRINGIFY(QLabel)\n", "include written through a macro"),
    ("Records/Store.inl", '#include "App/Mode.h"\n', "Records is below App"),
    ("Records/Store.ipp", "#include <QLabel>\n", "Qt Widgets outside ui/"),
]

# The project around the clean tree: library targets, one folder each (and a
# source for each to build from), and the link edges each case adds: the link
# graph, as the configured build reads it, follows the folder order as the
# includes do.
CLEAN_CMAKE = {
    "CMakeLists.txt": "cmake_minimum_required(VERSION 3.25)\nproject(Planted LANGUAGES CXX)\n"
                      "find_package(Qt6 REQUIRED COMPONENTS Gui Widgets PrintSupport)\n"
                      "find_package(SQLite3 REQUIRED)\n"
                      "foreach(folder Platform Records Sync Tablet App)\n  add_subdirectory(src/${folder})\nendforeach()\n",
    "src/Platform/CMakeLists.txt": 'file(GLOB sources "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")\n'
                                   "add_library(norv_platform STATIC ${sources})\n",
    "src/Records/CMakeLists.txt": 'file(GLOB sources "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")\n'
                                  "add_library(norv_records STATIC ${sources})\n"
                                  "target_link_libraries(norv_records PUBLIC norv_platform Qt6::Gui SQLite::SQLite3)\n",
    "src/App/CMakeLists.txt": 'file(GLOB sources "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")\n'
                              'list(REMOVE_ITEM sources "${CMAKE_CURRENT_SOURCE_DIR}/main.cpp")\n'
                              "add_library(norv_app_core STATIC ${sources})\n"
                              "target_link_libraries(norv_app_core PUBLIC norv_records)\n"
                              'file(GLOB ui_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp")\n'
                              "add_library(norv_app STATIC ${ui_sources})\n"
                              "target_link_libraries(norv_app PUBLIC norv_app_core Qt6::Widgets Qt6::PrintSupport)\n"
                              "add_executable(NORV main.cpp)\ntarget_link_libraries(NORV PRIVATE norv_app)\n",
    "src/Sync/CMakeLists.txt": 'file(GLOB sources "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")\n'
                               "add_library(norv_sync STATIC ${sources})\n"
                               "target_link_libraries(norv_sync PUBLIC norv_records)\n",
    "src/Tablet/CMakeLists.txt": 'file(GLOB sources "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")\n'
                                 "add_library(norv_tablet STATIC ${sources})\n",
    "src/Platform/Files.cpp": '#include "Files.h"\n',
    "src/App/Mode.cpp": '#include "Mode.h"\n',
    "src/App/ui/App.cpp": '#include "App.h"\n',
    "src/Sync/Client.cpp": "",
    "src/Tablet/Form.cpp": "",
}

# Each case appends to one folder's CMakeLists.txt; the reason is what the
# failure names.
CMAKE_VIOLATIONS = [
    ("Records", "target_link_libraries(norv_records PRIVATE norv_app_core)\n", "norv_records (Records) links norv_app_core (App)"),
    ("Records", "target_link_libraries(norv_records\n  PUBLIC norv_platform\n  PRIVATE norv_sync)\n",
     "norv_records (Records) links norv_sync (Sync)"),
    ("Sync", "target_link_libraries(norv_sync PUBLIC norv_tablet)\n", "norv_sync (Sync) links norv_tablet (Tablet)"),
    ("App", "target_link_libraries(norv_app_core PUBLIC norv_app)\n", "norv_app_core links the ui/ library norv_app"),
    ("Records", "target_link_libraries(norv_records PUBLIC Qt6::Widgets)\n", "norv_records links Qt6::Widgets"),
    ("Records", "target_link_libraries(norv_records PUBLIC Qt6::PrintSupport)\n", "norv_records links Qt6::PrintSupport"),
    # Links a pattern cannot read.
    ("Records", "set(extra norv_app)\ntarget_link_libraries(norv_records PRIVATE ${extra})\n",
     "norv_records (Records) links norv_app (App)"),
    ("Records", "target_link_libraries(norv_records PUBLIC $<BUILD_INTERFACE:norv_sync>)\n",
     "norv_records (Records) links norv_sync (Sync)"),
    ("Records", "target_link_libraries(norv_records PRIVATE $<$<CONFIG:Debug>:Qt6::Widgets>)\n",
     "norv_records links Qt6::Widgets"),
    ("Records", 'set(name norv_records_extra)\nadd_library(${name} STATIC "${CMAKE_CURRENT_SOURCE_DIR}/Store.cpp")\n'
                "target_link_libraries(${name} PRIVATE norv_app_core)\n",
     "norv_records_extra (Records) links norv_app_core (App)"),
    # Links it cannot read at all.
    ("Records", "target_link_libraries(norv_records PRIVATE norv_sink)\n",
     "norv_records links norv_sink, which is no target of the build"),
    ("Records", "target_link_libraries(norv_records PRIVATE /usr/lib/libnorv_app.a)\n",
     "norv_records links /usr/lib/libnorv_app.a, which is no target of the build"),
    ("Records", "target_link_libraries(norv_records_ui PRIVATE norv_app)\n", "the build cannot be read"),
]


def plant(root: pathlib.Path, files: dict[str, str]) -> None:
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


def prefixed(files: dict[str, str]) -> dict[str, str]:
    return {f"src/{name}": text for name, text in files.items()}


def run(root: pathlib.Path, *options: str) -> subprocess.CompletedProcess:
    return subprocess.run([sys.executable, str(SCRIPT), *options, str(root)], capture_output=True, text=True,
                          check=False)


class CheckLayering(unittest.TestCase):
    def test_clean_tree_passes(self):
        with tempfile.TemporaryDirectory() as folder:
            plant(pathlib.Path(folder) / "src", CLEAN)
            result = run(pathlib.Path(folder) / "src")
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertEqual(result.stdout, "")

    def test_each_planted_violation_fails(self):
        # Once with the installed Qt headers, once with the built-in list.
        for options in [(), ("--qt-headers", "/nonexistent")]:
            for name, text, reason in VIOLATIONS:
                with self.subTest(file=name, text=text, options=options), tempfile.TemporaryDirectory() as folder:
                    root = pathlib.Path(folder) / "src"
                    plant(root, CLEAN | {name: text})
                    result = run(root, *options)
                    self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                    lines = result.stdout.splitlines()
                    self.assertEqual(len(lines), 1, result.stdout)
                    self.assertIn(reason, lines[0])
                    self.assertTrue(lines[0].startswith(f"src/{name.split('/')[0]}"), lines[0])

    def test_each_planted_link_edge_fails(self):
        with tempfile.TemporaryDirectory() as folder:
            plant(pathlib.Path(folder), prefixed(CLEAN) | CLEAN_CMAKE)
            result = run(pathlib.Path(folder) / "src")
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertEqual(result.stdout, "")
        # The built-in widget list matters only to the Qt modules.
        cases = [(case, ()) for case in CMAKE_VIOLATIONS] + [
            (case, ("--qt-headers", "/nonexistent")) for case in CMAKE_VIOLATIONS if "Qt6::" in case[1]]
        for (name, text, reason), options in cases:
            with self.subTest(folder=name, text=text, options=options), tempfile.TemporaryDirectory() as folder:
                cmake = f"src/{name}/CMakeLists.txt"
                plant(pathlib.Path(folder), prefixed(CLEAN) | CLEAN_CMAKE | {cmake: CLEAN_CMAKE[cmake] + text})
                result = run(pathlib.Path(folder) / "src", *options)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                lines = result.stdout.splitlines()
                self.assertEqual(len(lines), 1, result.stdout)
                self.assertIn(reason, lines[0])
                self.assertTrue(lines[0].startswith(f"{cmake}:" if reason != "the build cannot be read" else
                                                    f"{pathlib.Path(folder).name}/CMakeLists.txt:"), lines[0])

    def test_a_build_beside_no_project_fails(self):
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder) / "src"
            plant(root, CLEAN | {"Records/CMakeLists.txt": CLEAN_CMAKE["src/Records/CMakeLists.txt"]})
            result = run(root)
            self.assertEqual(result.returncode, 1)
            self.assertEqual(result.stdout, "src/Records/CMakeLists.txt: no CMakeLists.txt beside src/ to configure, "
                                            "so the links cannot be read\n")

    def test_each_planted_include_cycle_fails(self):
        cycles = [
            ({"Records/CycleA.h": '#include "CycleB.h"\n', "Records/CycleB.h": '#include "Records/CycleA.h"\n'},
             "src/Records/CycleA.h: include cycle (src/Records/CycleA.h -> src/Records/CycleB.h -> "
             "src/Records/CycleA.h)"),
            ({"Records/Ring1.h": '#include "Ring2.h"\n', "Records/Ring2.h": '#include "sub/Ring3.h"\n',
              "Records/sub/Ring3.h": '#include "../Ring1.h"\n'},
             "src/Records/Ring1.h: include cycle (src/Records/Ring1.h -> src/Records/Ring2.h -> "
             "src/Records/sub/Ring3.h -> src/Records/Ring1.h)"),
            ({"Records/Self.h": '#pragma once\n#include <Records/Self.h>\n'},
             "src/Records/Self.h: include cycle (src/Records/Self.h -> src/Records/Self.h)"),
        ]
        for files, line in cycles:
            with self.subTest(files=sorted(files)), tempfile.TemporaryDirectory() as folder:
                root = pathlib.Path(folder) / "src"
                plant(root, CLEAN | files)
                result = run(root)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertEqual(result.stdout, line + "\n")

    def test_the_build_lists_the_folders_in_the_same_order(self):
        order = ("Platform Configuration InvoiceRules UI Records Calculator Devices Documentation Entry Reports Tablet "
                 "Timesheet Sync Weather Invoice App ConfigEditor")
        swapped = order.replace("Reports Tablet", "Tablet Reports")
        for folders, failing in [(order, False), (swapped, True), (order.replace(" Tablet", ""), True)]:
            with self.subTest(folders=folders), tempfile.TemporaryDirectory() as folder:
                plant(pathlib.Path(folder), {"CMakeLists.txt": "cmake_minimum_required(VERSION 3.25)\nproject(Planted LANGUAGES NONE)\n"
                                                           f"set(NORV_FOLDERS\n  {folders})\n"})
                plant(pathlib.Path(folder) / "src", CLEAN)
                result = run(pathlib.Path(folder) / "src")
                self.assertEqual(result.returncode, 1 if failing else 0, result.stdout + result.stderr)
                if failing:
                    self.assertIn("NORV_FOLDERS", result.stdout)

    def test_a_missing_header_is_judged_by_the_folder_it_names(self):
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder) / "src"
            plant(root, CLEAN | {"Records/Bad.cpp": '#include "../Sync/Client.h"\n#include <fmt/format.h>\n'})
            result = run(root)
            self.assertEqual(result.returncode, 1)
            self.assertEqual(result.stdout, 'src/Records/Bad.cpp:1: #include "../Sync/Client.h"  '
                                            "(Records is below Sync)\n")


if __name__ == "__main__":
    unittest.main()
