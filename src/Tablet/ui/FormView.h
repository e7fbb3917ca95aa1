#pragma once

#include "Records/Inspection.h"
#include "Tablet/ui/FormCanvas.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QScrollArea;
class QWidget;

namespace pole {
class Database;
struct DeviceSettings;
struct FormBox;
class WorkspaceModel;
}  // namespace pole

namespace pole::ui {

class Drawing;

// What the form's controls do. The form holds it weakly: a tap after the
// workspace is gone does nothing.
class FormActions {
public:
    virtual ~FormActions() = default;
    // A tap on a cell, tool or help button of a record's row (0 for none).
    virtual void tapCell(std::int64_t recordId, std::string key) = 0;
    virtual void deleteRow(std::int64_t recordId, std::string uuid, std::string poleNumber) = 0;
    virtual void cycleMode() = 0;
    virtual void cancelEdit() = 0;
    virtual void saveRecord() = 0;
    virtual void turnPage(bool forward) = 0;
    virtual void setEstimated(bool estimated) = 0;
    // A save is under way: the form's buttons wait.
    virtual bool isSaving() const = 0;
    virtual void showFailure(QString text) = 0;
};

// What the form needs to draw itself.
struct FormViewContext {
    // The panel the form renders into; may be a new one for each showing.
    std::function<QWidget*()> host;
    QPointer<QWidget> window;  // its height bounds the form
    Database& database;
    const DeviceSettings& settings;
    std::filesystem::path programFolder;
    std::filesystem::path dataFolder;
};

// Whether a scroll area is the frame that scrolls the form sideways.
bool isFormFrame(const QScrollArea* scroller);

// One tappable cell of the form.
struct CellEntry {
    std::string key;
    std::int64_t recordId = 0;
    QRectF units;
    QPointer<FormCell> button;
};

// The paper form on screen, drawn from the workspace model: the header, the
// shown page's rows, the controls and the status line.
class FormView : public std::enable_shared_from_this<FormView> {
public:
    FormView(FormViewContext context, const WorkspaceModel& model, std::weak_ptr<FormActions> actions);
    ~FormView();
    FormView(const FormView&) = delete;
    FormView& operator=(const FormView&) = delete;

    // Finds the panel and the form in it, or puts a new form there
    // (`madeAnew`); false without a panel.
    bool preparePanel(bool& madeAnew);
    // Draws the page from the model, in place of the last drawing.
    void draw();
    // Sizes the form to the panel's width and the height below the ribbon.
    void fitCanvas(double width);
    FormCanvas* canvas() const { return canvas_; }
    // The panel the form is shown in.
    QWidget* panel() const { return watchedHost_; }
    // The status line shows `text` until the next drawing.
    void setStatusLine(const QString& text);
    // The status line shows the model's status.
    void showStatus();

    // The shown cell of a record's key, or null.
    const CellEntry* cell(const std::string& key, std::int64_t recordId) const;
    // The keys of a record's cells typed in place, in page order.
    std::vector<std::string> inlineKeys(std::int64_t recordId) const;
    // The open record's cells typed in place show its values.
    void refreshRecordCells();

private:
    QString statusLine() const;
    void renderHeader();
    void renderPageRows();
    void renderControls();
    void placeBranding();
    void placeCell(const std::string& key, const std::string& text, const QRectF& units, std::int64_t recordId,
                   bool error, const Inspection* record);
    void placeTool(const std::string& key, const QRectF& units, std::int64_t recordId, bool active);
    void placeInfo(const std::string& key, double x, double y, std::int64_t recordId);
    void placeBrandCells(const std::string& category, const FormBox& box, std::int64_t recordId);
    void placeDrawingMark(const Inspection& row, const QRectF& box);
    QImage drawingThumbnail(const std::string& storedPath);

    FormViewContext context_;
    const WorkspaceModel& model_;
    std::weak_ptr<FormActions> actions_;
    // Scrolls the form sideways where the panel is narrower than it.
    QPointer<QScrollArea> frame_;
    QPointer<FormCanvas> canvas_;
    QPointer<QLabel> statusText_;
    QPointer<QWidget> watchedHost_;
    std::vector<CellEntry> cells_;
    // Live drawing previews of the rows shown, and the saved drawings'
    // pictures by file.
    std::vector<std::shared_ptr<Drawing>> rowDrawings_;
    std::map<std::string, QImage> drawingThumbnails_;
};

}  // namespace pole::ui
