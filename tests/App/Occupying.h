#pragma once

#include "App/ui/DocumentationScreen.h"
#include "App/ui/ImagesScreen.h"
#include "App/ui/PoleScreen.h"
#include "AppOutside.h"
#include "FakeFileChooser.h"
#include "RecordSteps.h"

#include <QAbstractButton>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace norv::test {

// The application busy taking a photo for the current record from a file:
// IMAGES shown and the file dialog of its first image not yet answered.
// Needs the handheld layout and a current record that is saved and passes
// the record check: the crew opens it with EDIT on HOME, goes on to NOTES
// with the pole screen's NEXT (its notices dismissed) and to IMAGES.
class ChoosingPhoto {
public:
    explicit ChoosingPhoto(std::shared_ptr<FakeFileChooser> chooser) : chooser_(std::move(chooser)) {
        const std::size_t asked = chooser_->requests.size();
        chooser_->held = true;
        EXPECT_TRUE(freshHome() && pressShown(QStringLiteral("Edit record")) && showing<pole::PoleScreen>())
            << "the current record opens on POLE";
        EXPECT_TRUE(notesFromPole()) << "NOTES opens";
        EXPECT_TRUE(pressShown(QStringLiteral("Images"))) << "NOTES offers IMAGES";
        EXPECT_TRUE(showing<pole::ImagesScreen>()) << "IMAGES opens";
        QAbstractButton* image = nullptr;
        waitUntil([&] {
            if (QWidget* content = contentPanel())
                for (QAbstractButton* button : content->findChildren<QAbstractButton*>())
                    if (button->accessibleName() == QStringLiteral("Image 1") && button->isVisible()) image = button;
            return image != nullptr;
        });
        EXPECT_NE(image, nullptr) << "IMAGES offers its first image";
        if (!image) return;
        image->click();
        EXPECT_TRUE(pressDialogButton(QStringLiteral("Image from file"))) << "the image source is asked";
        EXPECT_TRUE(waitUntil([&] { return chooser_->requests.size() > asked; })) << "the file dialog opens";
    }
    ~ChoosingPhoto() {
        // Answered as cancelled: the photo stays as it was.
        chooser_->held = false;
        EXPECT_TRUE(waitUntil([this] { return chooser_->answered == chooser_->requests.size(); }));
        QCoreApplication::processEvents();
    }
    ChoosingPhoto(const ChoosingPhoto&) = delete;
    ChoosingPhoto& operator=(const ChoosingPhoto&) = delete;

private:
    std::shared_ptr<FakeFileChooser> chooser_;
};

// What keeps the application from beginning an action, as it is in use:
// work in progress (a photo being chosen) or a dialog open.
enum class Engaged { Busy, Dialog };

// Keeps the application engaged for as long as it lives.
class Engagement {
public:
    // A dialog held needs POLE shown.
    Engagement(std::shared_ptr<FakeFileChooser> chooser, Engaged what) {
        if (what == Engaged::Busy) photo_.emplace(std::move(chooser));
        if (what == Engaged::Dialog) keypad_.emplace();
    }
    Engagement(const Engagement&) = delete;
    Engagement& operator=(const Engagement&) = delete;

private:
    std::optional<ChoosingPhoto> photo_;
    std::optional<HeldKeypad> keypad_;
};

}  // namespace norv::test
