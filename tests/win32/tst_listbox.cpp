#include "core/Errors.h"
#include "win32/common/WindowFont.h"
#include "win32/mainwindow/ComputerListBox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A hidden parent window with the list control, and a count of the user selection changes the
// list reports.
class ListBoxTest : public testing::Test
{
protected:
    void SetUp() override
    {
        FParent = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        if (!FParent)
            GTEST_SKIP() << "no window can be created here (Wine without a display driver)";
        FList = std::make_unique<TComputerListBox>(FParent, 102, GetModuleHandleW(nullptr));
        FList->SetHandlers([this] { ++FUserChanges; },
                           [this](const std::exception &error) { FErrors.push_back(error.what()); });
        for (const char *name : {"Office PC", "会議室のNAS", "Build server", "build agent", "ÄRGER"})
            Add(name);
    }

    void TearDown() override
    {
        FList.reset();
        if (FParent)
            DestroyWindow(FParent);
    }

    void Add(const std::string &name)
    {
        auto record = std::make_unique<TComputerInfo>();
        record->ComputerName = name;
        FList->Append(name, std::move(record));
    }

    void Type(const std::wstring &text)
    {
        for (const wchar_t unit : text)
            SendMessageW(FList->Handle(), WM_CHAR, unit, 0);
    }

    std::vector<int> SelectedRows() const
    {
        std::vector<int> rows;
        for (int i = 0; i < FList->Count(); ++i) {
            if (FList->Selected(i))
                rows.push_back(i);
        }
        return rows;
    }

    int Caret() const { return static_cast<int>(SendMessageW(FList->Handle(), LB_GETCARETINDEX, 0, 0)); }

    HWND FParent = nullptr;
    std::unique_ptr<TComputerListBox> FList;
    int FUserChanges = 0;
    std::vector<std::string> FErrors;
};

TEST_F(ListBoxTest, RowsKeepTheirOrderTextsAndRecords)
{
    ASSERT_EQ(FList->Count(), 5);
    EXPECT_EQ(FList->Text(1), "会議室のNAS");
    EXPECT_EQ(FList->Record(1)->ComputerName, "会議室のNAS");
    EXPECT_EQ(FList->Text(4), "ÄRGER");
    EXPECT_EQ(SendMessageW(FList->Handle(), LB_GETCOUNT, 0, 0), 5);
    EXPECT_TRUE(SelectedRows().empty());
    EXPECT_THROW(FList->Text(5), EListError);
    EXPECT_THROW(FList->Record(-1), EListError);
    EXPECT_THROW(FList->Selected(5), EListError);
    EXPECT_EQ(FUserChanges, 0);
}

// The control draws every row at one height from its font, so a Japanese name first makes the
// rows no higher than a Latin one does, and the rows are as high as the font's text.
TEST_F(ListBoxTest, RowsAreOneHeightWhateverScriptComesFirst)
{
    const HFONT font = CreateFormFont(96);
    TComputerListBox japaneseFirst(FParent, 103, GetModuleHandleW(nullptr));
    for (const char *name : {"会議室のNAS", "Office PC"}) {
        auto record = std::make_unique<TComputerInfo>();
        record->ComputerName = name;
        japaneseFirst.Append(name, std::move(record));
    }
    const auto rowHeights = [font](HWND list) {
        SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        std::vector<long> heights;
        for (int row = 0; row < 2; ++row) {
            RECT rect{};
            SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rect));
            heights.push_back(rect.bottom - rect.top);
        }
        return heights;
    };
    const std::vector<long> latin = rowHeights(FList->Handle());
    const std::vector<long> japanese = rowHeights(japaneseFirst.Handle());
    EXPECT_EQ(japanese, latin);
    EXPECT_EQ(japanese[0], japanese[1]);
    EXPECT_GT(japanese[0], 0);
    DeleteObject(font);
}

TEST_F(ListBoxTest, ProgramChangesKeepRecordsInStepAndReportNothing)
{
    TComputerInfo *const third = FList->Record(2);
    FList->SelectRow(1);
    FList->SelectRow(2);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{1, 2}));

    // A new text clears the row's selection and keeps its record.
    FList->SetRowText(2, "Build server 2");
    EXPECT_EQ(FList->Text(2), "Build server 2");
    EXPECT_EQ(FList->Record(2), third);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{1}));

    FList->DeleteRow(1);
    EXPECT_EQ(FList->Count(), 4);
    EXPECT_EQ(FList->Text(1), "Build server 2");
    EXPECT_EQ(FList->Record(1), third);
    EXPECT_TRUE(SelectedRows().empty());
    EXPECT_THROW(FList->DeleteRow(4), EListError);
    EXPECT_THROW(FList->SelectRow(-1), EListError);
    EXPECT_EQ(FUserChanges, 0);
}

TEST_F(ListBoxTest, TypingSelectsTheFirstRowThatBeginsWithThePrefix)
{
    FList->SelectRow(0);
    FList->SelectRow(1);
    Type(L"bu");
    EXPECT_EQ(SelectedRows(), (std::vector<int>{2}));
    EXPECT_EQ(Caret(), 2);
    Type(L"ild a");
    EXPECT_EQ(SelectedRows(), (std::vector<int>{3}));
    EXPECT_EQ(Caret(), 3);
    // A prefix no row begins with changes nothing and reports nothing.
    const int changes = FUserChanges;
    Type(L"x");
    EXPECT_EQ(SelectedRows(), (std::vector<int>{3}));
    EXPECT_EQ(FUserChanges, changes);
    EXPECT_TRUE(FErrors.empty());
}

TEST_F(ListBoxTest, TypingIgnoresCaseAsWindowsDoes)
{
    Type(L"\u00E4r"); // ä
    EXPECT_EQ(SelectedRows(), (std::vector<int>{4}));
    Sleep(600);
    Type(L"\u4F1A"); // 会, a double-byte character counts as one
    EXPECT_EQ(SelectedRows(), (std::vector<int>{1}));
    EXPECT_EQ(FUserChanges, 3); // every key that finds a row is a change of the user's
}

TEST_F(ListBoxTest, BackspaceToAnEmptyPrefixMovesTheCaretToTheFirstRow)
{
    Type(L"bu");
    ASSERT_EQ(SelectedRows(), (std::vector<int>{2}));
    const int changes = FUserChanges;
    Type(L"\b");
    EXPECT_EQ(SelectedRows(), (std::vector<int>{2})); // "b" still matches row 2
    Type(L"\b");
    EXPECT_EQ(SelectedRows(), (std::vector<int>{2})); // the selection stays
    EXPECT_EQ(Caret(), 0);
    EXPECT_EQ(FUserChanges, changes + 2); // both are the user's own changes
}

TEST_F(ListBoxTest, ControlCharactersReachNeitherTheSearchNorTheControl)
{
    Type(L"\x01\x16\r\x1b\t");
    EXPECT_TRUE(SelectedRows().empty());
    EXPECT_EQ(FUserChanges, 0);
}

TEST_F(ListBoxTest, SelectedCountIsTheControlsCount)
{
    EXPECT_EQ(FList->SelectedCount(), 0);
    FList->SelectRow(0);
    FList->SelectRow(3);
    FList->SelectRow(3);
    EXPECT_EQ(FList->SelectedCount(), 2);
    FList->DeleteRow(0);
    EXPECT_EQ(FList->SelectedCount(), 1);
    EXPECT_EQ(FList->SelectedCount(), static_cast<int>(SelectedRows().size()));
}

// A long load: storage reserved, drawing held, then every row there in order, the earlier rows'
// selection kept and nothing reported; an append that fails inside the run still ends it.
TEST_F(ListBoxTest, AppendRunKeepsEveryRowInOrder)
{
    FList->SelectRow(1);
    {
        const TAppendRun run(*FList, 1000);
        for (int i = 0; i < 1000; ++i)
            Add("Host " + std::to_string(i));
        EXPECT_EQ(FList->Count(), 1005);
    }
    ASSERT_EQ(FList->Count(), 1005);
    EXPECT_EQ(SendMessageW(FList->Handle(), LB_GETCOUNT, 0, 0), 1005);
    EXPECT_EQ(FList->Text(5), "Host 0");
    EXPECT_EQ(FList->Text(1004), "Host 999");
    EXPECT_EQ(FList->Record(1004)->ComputerName, "Host 999");
    EXPECT_EQ(SelectedRows(), (std::vector<int>{1}));
    EXPECT_EQ(FUserChanges, 0);
    // Drawing is on again (held drawing clears the style's visible bit).
    EXPECT_NE(GetWindowLongW(FList->Handle(), GWL_STYLE) & WS_VISIBLE, 0);
    FList->SetRowText(1004, "Last");
    EXPECT_EQ(FList->Text(1004), "Last");
}

} // namespace

// The list puts its own window procedure before the control's: when the object goes first the
// control gets its own back, and when the control goes first the object lets go of it.
TEST_F(ListBoxTest, TheControlKeepsItsOwnProcedureOnceTheListIsGone)
{
    const HWND bare = CreateWindowExW(0, L"LISTBOX", L"", WS_CHILD, 0, 0, 10, 10, FParent, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(bare);
    const HWND handle = FList->Handle();
    EXPECT_NE(GetWindowLongPtrW(handle, GWLP_WNDPROC), GetWindowLongPtrW(bare, GWLP_WNDPROC));
    FList.reset();
    ASSERT_TRUE(IsWindow(handle));
    EXPECT_EQ(GetWindowLongPtrW(handle, GWLP_WNDPROC), GetWindowLongPtrW(bare, GWLP_WNDPROC));
    EXPECT_EQ(GetWindowLongPtrW(handle, GWLP_USERDATA), 0);
    SendMessageW(handle, WM_CHAR, L'o', 0);

    FList = std::make_unique<TComputerListBox>(FParent, 103, GetModuleHandleW(nullptr));
    DestroyWindow(FList->Handle());
    FList.reset();
}
