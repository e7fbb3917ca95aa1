#pragma once

#include "App/Mode.h"
#include "Configuration/DeviceSettings.h"
#include "Records/Database.h"

#include <QPointer>
#include <QString>

#include <memory>

class QLabel;

namespace pole {

// The status line under every screen, the one way to write it. The screen
// frame decides whether it is shown; `show` also shows it where it is hidden.
class StatusLine {
public:
    // Makes `line` the label written; null until the window content exists.
    void attach(QLabel* line);

    // Puts the text in the line and shows the line.
    void show(const QString& text);
    // Puts the text in the line and leaves it shown or hidden as it is.
    void write(const QString& text);
    void setVisible(bool visible);

private:
    QPointer<QLabel> line_;
};

// The settings in force and the layout of their mode.
class SettingsInForce {
public:
    const DeviceSettings& settings() const { return settings_; }
    Mode mode() const { return mode_; }
    // Puts `loaded` in force; the layout follows its mode, normalised
    // ("Handheld", else the tablet layout).
    void use(DeviceSettings loaded);

private:
    DeviceSettings settings_;
    Mode mode_ = Mode::Handheld;
};

// The open database; null when none could be opened.
class OpenDatabase {
public:
    Database* get() const { return database_.get(); }
    // Replaces the open database (closed first).
    void use(std::unique_ptr<Database> opened);

private:
    std::unique_ptr<Database> database_;
};

// Whether a sync runs (the weather refresh waits for it).
class SyncRun {
public:
    bool running() const { return running_; }
    void set(bool running) { running_ = running; }

private:
    bool running_ = false;
};

}  // namespace pole
