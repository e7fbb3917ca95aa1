#pragma once

#include "App/ScreenId.h"
#include "App/ui/Screen.h"

#include <QPointer>

#include <cstdint>
#include <optional>

class QWidget;

namespace pole {

class IntegrityIndicator;
class ScreenContext;

// The home screen of the handheld layout: the header band with the logo,
// the integrity mark and the mode button; the start button; the count of
// completed records and the card of one saved record with PREV, EDIT and
// NEXT; HEADER, FILE and SETTINGS; Exit. It fills the viewport's height.
class HomeScreen : public Screen {
public:
    static constexpr ScreenId id = ScreenId::Home;
    static constexpr const char* label = "HOME";

    // Builds the screen into the content panel, with the card of
    // `recordId`, else of the current record. Throws when the records are
    // not open.
    HomeScreen(ScreenContext& context, IntegrityIndicator& integrity, std::optional<std::int64_t> recordId);
    ~HomeScreen() override;

    void viewportResized(QSize size) override;

    // The grid that holds the screen and fills the viewport.
    QWidget* fill() const { return fill_; }

private:
    IntegrityIndicator& integrity_;
    QPointer<QWidget> fill_;
};

}  // namespace pole
