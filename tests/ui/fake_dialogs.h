/*
 * Stands in for the user in window tests. A test fills the answer queues beforehand, and each
 * dialog call takes the front entry of its queue, so answers must be queued in the order the
 * dialogs open. The texts, filters and default names passed in are kept for the test to check
 * afterwards. An empty queue acts as a dialog that was cancelled or answered no, so an unexpected
 * dialog never blocks.
 */
#pragma once
// Answers the window's dialogs from a script, and remembers what was asked.

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/dialogs.h"

namespace lumetra::testing {

class FakeDialogs : public ui::Dialogs {
public:
    std::deque<std::optional<std::filesystem::path>> openAnswers;
    std::deque<std::optional<SaveChoice>> saveAnswers;
    std::deque<std::optional<ui::Rgb>> colorAnswers;
    std::deque<bool> yesNoAnswers;
    std::vector<std::string> warnings;
    std::vector<std::string> informations;
    std::vector<std::string> questions;
    std::vector<std::string> openFilters;      // the filters of every open dialog, in order
    std::vector<std::string> saveDefaultNames;  // the default names of every save dialog

    std::optional<std::filesystem::path> openFile(const char* filters) override {
        openFilters.emplace_back(filters);
        return take(openAnswers);
    }
    std::optional<SaveChoice> saveFile(const char*, const std::string& defaultName, const std::filesystem::path&) override {
        saveDefaultNames.push_back(defaultName);
        return take(saveAnswers);
    }
    // The colour offered as the start value is ignored and leaves no record.
    std::optional<ui::Rgb> chooseColor(ui::Rgb) override { return take(colorAnswers); }
    void warn(const std::string&, const std::string& text) override { warnings.push_back(text); }
    void inform(const std::string&, const std::string& text) override { informations.push_back(text); }
    bool askYesNo(const std::string&, const std::string& text) override {
        questions.push_back(text);
        // The question is already recorded at this point, even when no answer was queued.
        if (yesNoAnswers.empty()) return false;
        const bool answer = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return answer;
    }

private:
    template <class T>
    static std::optional<T> take(std::deque<std::optional<T>>& answers) {
        if (answers.empty()) return std::nullopt;
        // A queued nullopt scripts a cancel and is used up like any other answer, unlike the empty
        // queue above.
        std::optional<T> answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

}  // namespace lumetra::testing
