#pragma once

#include "UI/ui/FileChooser.h"

#include <QCoro/QCoroTimer>

#include <chrono>
#include <deque>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <vector>

namespace norv::test {

// Answers file dialogs from a queue and records each request. An empty
// queue answers as a cancelled dialog; `failing` makes the dialog throw.
class FakeFileChooser : public pole::ui::FileChooser {
protected:
    QCoro::Task<std::optional<std::filesystem::path>> show(QWidget* owner, pole::ui::FileRequest request) override {
        owners.push_back(owner);
        requests.push_back(request);
        // An open dialog nobody has answered yet.
        while (held || (!heldTitle.isEmpty() && request.title == heldTitle))
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        if (failing) throw std::runtime_error("file dialog failed");
        std::optional<std::filesystem::path> answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        ++answered;
        co_return answer;
    }

public:
    std::deque<std::optional<std::filesystem::path>> answers;
    std::vector<pole::ui::FileRequest> requests;
    std::vector<QWidget*> owners;
    bool failing = false;
    // While set, each request waits unanswered, as a dialog still open does.
    bool held = false;
    // While set, the requests of this title wait the same way.
    QString heldTitle;
    // Requests answered so far.
    std::size_t answered = 0;
};

}  // namespace norv::test
