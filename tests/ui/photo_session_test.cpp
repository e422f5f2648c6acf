// A photo window's life without a window: loading, failing to load, exporting, and the
// refusals on the way (the source itself, a declined replace, closing while exporting).

#include "app/ui/photo_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/capture_api/preview_grade.h"
#include "tests/photo/photo_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/fake_dialogs.h"

namespace lumetra::ui {
namespace {

const std::filesystem::path kPhoto = testing::utf8Name(LUMETRA_TEST_DATA) / "astronaut.png";


// Polls as the window's timer does until the session has nothing left to do.
PhotoSession::Progress settle(PhotoSession& session) {
    // Collects over all polls: a single poll reports only its own news, so the last one alone
    // could miss that the photo was loaded.
    PhotoSession::Progress seen;
    // A limit on the wait, so that a session that never finishes fails the caller's checks instead
    // of hanging the run. The steady clock is not moved by changes of the system time.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (session.busy() && std::chrono::steady_clock::now() < until) {
        const PhotoSession::Progress progress = session.poll();
        seen.changed = seen.changed || progress.changed;
        seen.loaded = seen.loaded || progress.loaded;
        // Five times as often as the window's timer, to keep the tests short.
        std::this_thread::sleep_for(std::chrono::milliseconds(kPhotoPollMilliseconds / 5));
    }
    return seen;
}

TEST(PhotoSession, LoadsGradesAndExportsInEitherFormat) {
    testing::TempDir dir;
    testing::FakeDialogs dialogs;
    PhotoSession session(defaultPreviewGrade(), Language::english, kPhoto);
    // The constructor already starts the loading; nothing has been polled yet, so there is no
    // photo to export.
    EXPECT_EQ(session.status(), "Processing image…");
    EXPECT_FALSE(session.exportEnabled());
    EXPECT_EQ(session.title(), "Lumetra — Photo · astronaut.png");
    EXPECT_TRUE(settle(session).loaded);
    EXPECT_EQ(session.status(), "512 × 512");
    EXPECT_TRUE(session.exportEnabled());

    // A name typed without an extension takes the chosen filter's: 2 is JPEG.
    for (auto [name, filter, written] : {std::tuple{"out.png", 1, "out.png"}, std::tuple{"out", 2, "out.jpg"}}) {
        // Both rounds use the same session, so the second also shows that a finished export leaves
        // it ready for another.
        dialogs.saveAnswers.push_back(Dialogs::SaveChoice{dir / name, filter});
        session.exportPhoto(dialogs);
        EXPECT_TRUE(session.exporting());
        EXPECT_FALSE(session.canClose());
        EXPECT_FALSE(session.exportEnabled());
        EXPECT_EQ(session.status(), "Exporting…");
        // Refusing to close also changes the status, so the user learns why the window stays.
        EXPECT_FALSE(session.requestClose());
        EXPECT_EQ(session.status(), "Exporting… The window can be closed when the photo is saved.");
        settle(session);
        EXPECT_EQ(session.status(), "Photo exported.");
        EXPECT_TRUE(session.canClose());
        EXPECT_TRUE(session.requestClose());
        EXPECT_TRUE(std::filesystem::exists(dir / written)) << written;
    }
    // The suggested name is the photo's name without its extension, which leaves the format to the
    // chosen filter.
    EXPECT_EQ(dialogs.saveDefaultNames.front(), "astronaut-Lumetra");
}

TEST(PhotoSession, ExportRefusalsLeaveEverythingAsItWas) {
    testing::TempDir dir;
    const auto existing = dir.write("taken.png", "old bytes");
    std::filesystem::create_directory(dir / "folder.png");
    struct Case {
        const char* name;
        Dialogs::SaveChoice choice;
        std::deque<bool> replace;
        const char* status;  // null: the status stays as it was
        std::size_t questions;
    };
    // The source is refused before the question about replacing is reached, although the file
    // exists, and so is the folder: both expect 0 questions. Only an existing ordinary file leads
    // to one.
    const Case cases[] = {
        {"the source itself", {kPhoto, 1}, {}, "Choose a different name to preserve the original.", 0},
        {"neither PNG nor JPEG", {dir / "out.gif", 1}, {}, "Choose a PNG or JPEG file.", 0},
        {"replacing declined", {existing, 1}, {false}, nullptr, 1},
        {"a folder of that name", {dir / "folder.png", 1}, {}, "Could not save the photo.", 0},
    };
    PhotoSession session(defaultPreviewGrade(), Language::english, kPhoto);
    settle(session);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FakeDialogs dialogs;
        dialogs.saveAnswers.push_back(c.choice);
        dialogs.yesNoAnswers = c.replace;
        // The session is shared by all cases, so the status carries over: the declined replace
        // must leave the message of the case before it, about PNG or JPEG.
        const std::string before = session.status();
        session.exportPhoto(dialogs);
        EXPECT_FALSE(session.exporting());
        EXPECT_EQ(session.status(), c.status != nullptr ? std::string(c.status) : before);
        EXPECT_EQ(dialogs.questions.size(), c.questions);
        // A refusal must not block the next attempt.
        EXPECT_TRUE(session.exportEnabled());
    }
    EXPECT_EQ(testing::readBytes(existing), "old bytes");
    // The two names are the file and the folder made at the start.
    EXPECT_EQ(dir.names().size(), 2u);  // nothing written, no temporary file left
}

TEST(PhotoSession, AReplaceConfirmedOverwrites) {
    testing::TempDir dir;
    const auto existing = dir.write("taken.png", "old bytes");
    testing::FakeDialogs dialogs;
    PhotoSession session(defaultPreviewGrade(), Language::english, kPhoto);
    settle(session);
    dialogs.saveAnswers.push_back(Dialogs::SaveChoice{existing, 1});
    dialogs.yesNoAnswers = {true};
    session.exportPhoto(dialogs);
    settle(session);
    EXPECT_EQ(session.status(), "Photo exported.");
    // The old bytes are gone, so the confirmed export really went to the existing file.
    EXPECT_NE(testing::readBytes(existing), "old bytes");
}

TEST(PhotoSession, PhotosThatCannotBeOpenedFailWithTheirReason) {
    testing::TempDir dir;
    struct Case {
        std::filesystem::path file;
        const char* status;
    };
    const Case cases[] = {
        {dir.write("picture.gif", testing::tinyGif()), "Choose a PNG or JPEG file."},
        {dir / "missing.png", "Could not open this photo."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        testing::FakeDialogs dialogs;
        PhotoSession session(defaultPreviewGrade(), Language::english, c.file);
        const PhotoSession::Progress progress = settle(session);
        // A failure counts as a change, so the window redraws its status, but not as loaded.
        EXPECT_TRUE(progress.changed);
        EXPECT_FALSE(progress.loaded);
        EXPECT_EQ(session.status(), c.status);
        EXPECT_FALSE(session.exportEnabled());
        session.exportPhoto(dialogs);  // the button is off; nothing is asked
        EXPECT_TRUE(dialogs.saveDefaultNames.empty());
    }
}

TEST(PhotoSession, WindowPlacementStaysInTheWorkArea) {
    // Centred at 980 x 620: (1920 - 980) / 2 = 470 and (1040 - 620) / 2 = 210.
    EXPECT_EQ(photoWindowPlacement({0, 0, 1920, 1040}), (Rect{470, 210, 980, 620}));
    // An area smaller than that is filled completely, and its own origin of 100, 50 is kept.
    EXPECT_EQ(photoWindowPlacement({100, 50, 800, 600}), (Rect{100, 50, 800, 600}));
    // 16 from the right and bottom edges: 980 - 16 - 196 = 768 and 620 - 16 - 35 = 569.
    EXPECT_EQ(photoExportButtonRect(980, 620), (Rect{768, 569, 196, 35}));
}

}  // namespace
}  // namespace lumetra::ui
