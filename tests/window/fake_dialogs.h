#pragma once
// Answers the window's dialogs from a script, and remembers what was asked.

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/window/dialogs.h"

namespace lumetra::testing {

class FakeDialogs : public ui::Dialogs {
public:
    std::deque<std::optional<std::filesystem::path>> openAnswers;
    std::deque<std::optional<SaveChoice>> saveAnswers;
    std::deque<std::optional<QColor>> colorAnswers;
    std::deque<bool> yesNoAnswers;
    std::vector<QString> warnings;
    std::vector<QString> informations;

    std::optional<std::filesystem::path> openFile(QWidget*, const char*) override { return take(openAnswers); }
    std::optional<SaveChoice> saveFile(QWidget*, const char*, const QString&, const std::filesystem::path&) override {
        return take(saveAnswers);
    }
    std::optional<QColor> chooseColor(QWidget*, const QColor&) override { return take(colorAnswers); }
    void warn(QWidget*, const QString&, const QString& text) override { warnings.push_back(text); }
    void inform(QWidget*, const QString&, const QString& text) override { informations.push_back(text); }
    bool askYesNo(QWidget*, const QString&, const QString&) override {
        if (yesNoAnswers.empty()) return false;
        const bool answer = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return answer;
    }

private:
    template <class T>
    static std::optional<T> take(std::deque<std::optional<T>>& answers) {
        if (answers.empty()) return std::nullopt;
        std::optional<T> answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

}  // namespace lumetra::testing
