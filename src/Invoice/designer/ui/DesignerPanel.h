#pragma once

#include "Invoice/BackgroundAsset.h"
#include "Invoice/Calculation.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

class QPushButton;
class QWidget;

namespace pole::invoice::rules {
struct Layout;
}

namespace pole::ui {

class PdfPreviewPane;

// The panel the designer's screens are built in and the PDF pane of the
// screen shown. A screen clears the panel, fills it and ends it; the pane
// keeps the template page last shown for the next one. UI thread only.
class DesignerPanel {
public:
    using ActionMaker = std::function<QPushButton*(const QString&, std::function<void()>)>;

    DesignerPanel(QWidget* host, QWidget* ownerWindow, std::filesystem::path dataFolder);
    ~DesignerPanel();
    DesignerPanel(const DesignerPanel&) = delete;
    DesignerPanel& operator=(const DesignerPanel&) = delete;

    QWidget* host() const { return host_; }
    // Empties the panel for the next screen and scrolls it to the top; the
    // pane's document and its file go, and loads and renders still running
    // for it change nothing. The screen built next gets the keyboard focus
    // on its first control.
    void clear();
    // Spare height stays below the controls instead of spreading them out.
    void end();
    QWidget* heading(const QString& text, int size, bool bold);
    // The controls beside the pane from a width of 900 (the pane first and
    // twice as wide when `templateFirst`), else one above the other.
    QWidget* splitView(QWidget* controls, QWidget* pane, bool templateFirst);
    // The pane of the screen about to be shown, its page buttons made by
    // `pageAction`, for a page of `layout` (template editing) or a whole
    // page.
    PdfPreviewPane* makePdfPane(const QString& title, bool templateEditing, const invoice::rules::Layout& layout,
                                const ActionMaker& pageAction);
    // Draws the calculation into the pane; never fails.
    void refreshPdf(invoice::Calculation calculation, std::optional<invoice::BackgroundAsset> background);
    PdfPreviewPane* pane() const;
    // The template page the pane's overlay was last built for.
    void rememberPage(int page) { restorePage_ = static_cast<std::uint32_t>(page); }
    // A template opened anew starts at the top of its first page.
    void forgetPage() {
        restorePage_ = 0;
        restoreScroll_ = 0;
    }

private:
    QWidget* window() const;
    void removePreview();

    QPointer<QWidget> host_;
    QPointer<QWidget> ownerWindow_;
    std::filesystem::path dataFolder_;
    QPointer<PdfPreviewPane> pane_;
    std::uint32_t restorePage_ = 0;
    double restoreScroll_ = 0;
};

}  // namespace pole::ui
