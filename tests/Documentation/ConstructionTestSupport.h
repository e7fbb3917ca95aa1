#pragma once

#include "Documentation/ui/ConstructionWorkflow.h"
#include "FakeDocumentOpener.h"
#include "ScreenTest.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;

namespace norv::test {

// The main dialog's window title (its title row is part of its content).
inline const QString mainTitle = QStringLiteral("Construction Codes");

// The visible content dialog whose window title is `title`, waiting for
// it; null after the timeout.
pole::ui::ContentDialog* dialogTitled(const QString& title);

// Clicks the button named `name` in the dialog titled `title`. False when
// the dialog or an enabled button of that name does not show up.
bool click(const QString& title, const QString& name);

// The label with this object name in the dialog (null when none).
QLabel* labelIn(pole::ui::ContentDialog* dialog, const QString& objectName);

// Writes a 32 x 24 PNG of one colour.
void writeDrawing(const std::filesystem::path& file, const QColor& colour);

// The colour in the middle of a widget as drawn now.
QColor centreColour(QWidget* widget);

// Drawing loads the test completes one by one, on the UI thread.
class GatedLoader {
public:
    struct Gate;
    pole::ui::DrawingLoader loader();
    // Number of loads begun for a file name (for example "A1.png").
    int begun(const std::string& name) const;
    // Completes the oldest pending load of that file with an image of the
    // colour, or with a failure when the colour is invalid.
    void complete(const std::string& name, const QColor& colour);
    ~GatedLoader();

private:
    std::vector<std::pair<std::string, std::shared_ptr<Gate>>> pending_;
    std::map<std::string, int> begun_;
};

// Base of the construction dialog tests: a 390 x 844 main window, a
// program folder, and a save callback that records what it is given.
class ConstructionTest : public ScreenTest {
protected:
    ConstructionTest();
    ~ConstructionTest() override;

    std::shared_ptr<pole::ui::ConstructionWorkflow> workflow(pole::ConstructionEntry entry = {}, bool tablet = false);
    // Starts run(); the result appears when it completes.
    std::shared_ptr<std::optional<bool>> start(std::shared_ptr<pole::ui::ConstructionWorkflow> flow);
    std::filesystem::path constructions() const { return programFolder_.path() / "constructions"; }
    const std::filesystem::path& programFolder() const { return programFolder_.path(); }

    QWidget window;
    std::vector<pole::ConstructionEntry> saved;
    bool saveSucceeds = true;
    std::shared_ptr<FakeDocumentOpener> opener = std::make_shared<FakeDocumentOpener>(true);
    pole::ui::DrawingLoader loader = pole::ui::loadDrawingInBackground;

private:
    TempDir programFolder_;
};

}  // namespace norv::test
