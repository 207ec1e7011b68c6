// The questions at close over files this user may not read or write. CI runs as root, who may
// write any file, so each case runs in a forked child that gives up root for nobody.

#include "commands/MainWindowCommands.h"

#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "tests/commands/CommandFakes.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/MemoryComputerList.h"
#include "tests/support/RecordingSender.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestLists.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TableRows::PrintTo;
using namespace support;

const std::string Theirs = Ini({{"theirs", "101112131415"}});
const std::string Changed = Ini({{"changed", "202122232425"}, {"since", "303132333435"}});

struct DeniedCase
{
    const char *name;
    mode_t mode;       // the file's mode at the load
    bool changedSince; // another program writes the file after the load
    mode_t modeAtClose;
    // The questions asked at each close, the answer Yes to each.
    std::vector<std::string> questions; // "unread", "changed"
    bool saved;                         // whether the close wrote the list (else the save's own error)
};

class DeniedFile : public testing::TestWithParam<DeniedCase>
{};

// Checks in the child: each failed check adds a line.
class TChecks
{
public:
    template <typename A, typename B> void Equal(const A &got, const B &want, const char *what)
    {
        if (!(got == want))
            FFailures << what << " differs\n";
    }
    void True(bool condition, const char *what)
    {
        if (!condition)
            FFailures << what << '\n';
    }
    TChildResult Result() const { return FFailures.str().empty() ? Ok() : Fail(FFailures.str()); }

private:
    std::ostringstream FFailures;
};

// The question of each name for the file at path.
std::vector<std::string> Questions(const std::vector<std::string> &names, const std::filesystem::path &path)
{
    std::vector<std::string> texts;
    for (const std::string &name : names)
        texts.push_back(name == "unread" ? ReplaceUnreadQuestion(path) : ChangedQuestion(path));
    return texts;
}

// A question comes only where its Yes can write the file; a file this user may not write gets the
// save's own failure at once, every time, and the window stays open. A file the load could not read
// that changed since is asked about as a change too.
TEST_P(DeniedFile, IsAskedAboutOnlyWhereYesCanWriteIt)
{
    const DeniedCase &c = GetParam();
    TTempDir folder;
    ASSERT_TRUE(folder.IsValid());
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(folder.Path().c_str(), 65534, 65534), 0);
    }
    const std::filesystem::path path = folder.FilePath("pellmora.INI");

    const TChildResult result = RunInChild([&]() -> TChildResult {
        if (root && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            return Skip(Errno("can't give up root for nobody"));
        if (!WriteFile(path, Theirs) || ::chmod(path.c_str(), c.mode) != 0)
            return Fail(Errno("can't make the file"));
        TChecks check;
        TFakeWindow window;
        TMemoryComputerList list;
        TRecordingSender sender;
        TMainWindowCommands commands(window, list, sender, [&path] { return path; });
        check.Equal(commands.FormShow(), (c.mode & S_IRUSR) != 0, "whether the load read the file");
        window.Errors.clear();
        if (c.changedSince) {
            std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add);
            if (!WriteFile(path, Changed))
                return Fail(Errno("can't change the file"));
        }
        if (::chmod(path.c_str(), c.modeAtClose) != 0)
            return Fail(Errno("chmod"));
        window.User = [](TFakeDialog &dialog) {
            dialog.Name = "ours";
            dialog.Octets = {"00", "1b", "2c", "3d", "4e", "5f"};
            return true;
        };
        commands.Execute(TCommand::ListAdd);
        window.Answer = TAnswer::Yes;

        if (c.saved) {
            check.True(commands.FormClose(), "the close went on");
            check.Equal(window.Questions, Questions(c.questions, path), "the questions");
            check.True(window.Errors.empty(), "no error");
            ::chmod(path.c_str(), 0600);
            check.Equal(StoredNames(path).back(), std::string("ours"), "the last stored name");
            return check.Result();
        }
        const std::string error = PathUtf8(path) + " に書き込めません.";
        for (int close = 1; close <= 2; ++close) {
            check.True(!commands.FormClose(), "the window stayed open");
            check.Equal(window.Errors, std::vector<std::string>(close, error), "the errors");
        }
        check.True(window.Questions.empty(), "no question");
        check.True(commands.Modified(), "still modified");
        ::chmod(path.c_str(), 0600);
        check.Equal(ReadFile(path), c.changedSince ? Changed : Theirs, "the file");
        return check.Result();
    });
    if (result.kind == TChildResult::Skip)
        GTEST_SKIP() << result.text;
    EXPECT_EQ(result.kind, TChildResult::Ok) << result.text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeniedFile,
    testing::Values(DeniedCase{"no_rights_at_all", 0000, false, 0000, {}, false},
                    // The save reads the old file back before it replaces it.
                    DeniedCase{"write_only", 0200, false, 0200, {}, false},
                    DeniedCase{"made_readable_since", 0000, false, 0600, {"unread"}, true},
                    DeniedCase{
                        "made_readable_and_changed_since", 0000, true, 0600, {"unread", "changed"}, true},
                    DeniedCase{"changed_since_and_still_unreadable", 0000, true, 0200, {}, false},
                    DeniedCase{"changed_and_made_read_only", 0600, true, 0400, {}, false},
                    DeniedCase{"changed_and_still_writable", 0600, true, 0600, {"changed"}, true}),
    RowName());

} // namespace
