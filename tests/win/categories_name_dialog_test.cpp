// The category name dialog: answered through the dialog seam, and the real
// dialog driven from a timer the way a user would fill it in.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "categories/category_store.h"
#include "categories/win/frm_category_name.h"
#include "text/win/wide.h"
#include "ui/dialogs.h"

namespace {

using categories::win::TfrmCategoryName;

// The two sides of the limit: the longest name that is accepted and the shortest that is refused.
const std::string k38(38, 'n');
const std::string k39(39, 'n');
// Nineteen characters outside the BMP: 38 UTF-16 units, 76 bytes.
std::string Clips(int n) {
  // Each pass adds one character of four UTF-8 bytes, which takes two UTF-16 units. Clips(19) is
  // therefore exactly 38 units and Clips(20) is 40, which shows that the limit counts units, not
  // bytes or characters.
  std::string s;
  for (int i = 0; i < n; ++i) s += "\xF0\x9F\x93\x8E";
  return s;
}

struct Answer {
  int button;
  std::string text;
};

// Installs a responder for one scope. The lambdas given to it capture locals by reference, so a
// scope must be declared after those locals: it is then destroyed first, also when an ASSERT
// leaves the test early.
class ResponderScope {
 public:
  explicit ResponderScope(ui::DialogResponder responder) {
    ui::SetDialogResponder(std::move(responder));
  }
  ~ResponderScope() { ui::SetDialogResponder(nullptr); }
};

TEST(CategoriesNameDialog, AnswersThroughTheSeamFollowTheLengthRule) {
  const struct {
    const char* what;
    std::vector<Answer> answers;
    // A cancel and an empty name both give an empty string, so the caller cannot tell them apart.
    std::string result;
    int errors;
  } cases[] = {
      {"a name", {{IDOK, "Work"}}, "Work", 0},
      {"quotes and SQL", {{IDOK, "x'); DROP TABLE CATEGORIES; --"}},
       "x'); DROP TABLE CATEGORIES; --", 0},
      {"cancel", {{IDCANCEL, "ignored"}}, "", 0},
      {"empty name", {{IDOK, ""}}, "", 0},
      {"38 characters", {{IDOK, k38}}, k38, 0},
      {"39, then 38", {{IDOK, k39}, {IDOK, k38}}, k38, 1},
      {"38 units beyond the BMP", {{IDOK, Clips(19)}}, Clips(19), 0},
      {"40 units, then cancel", {{IDOK, Clips(20)}, {IDCANCEL, ""}}, "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ui::DialogRequest> inputs;
    std::vector<ui::DialogRequest> messages;
    std::size_t next = 0;
    ResponderScope scope([&](const ui::DialogRequest& request) -> std::optional<int> {
      // The error box comes through the same seam as the input box. It is recorded apart and uses
      // up no scripted answer.
      if (request.kind == "message") {
        messages.push_back(request);
        return IDOK;
      }
      inputs.push_back(request);
      if (next >= c.answers.size()) return IDCANCEL;  // never let the real one show
      if (request.answer) *request.answer = c.answers[next].text;
      // The text was copied out above with the same index; only here does the index move on to the
      // next answer.
      return c.answers[next++].button;
    });
    EXPECT_EQ(TfrmCategoryName::Execute(nullptr, "Start name"), c.result);
    // Each scripted answer was asked for, so a refused name really led to a second prompt.
    EXPECT_EQ(next, c.answers.size());
    ASSERT_EQ(messages.size(), static_cast<std::size_t>(c.errors));
    for (const auto& m : messages) {
      EXPECT_EQ(m.text, "Category name cannot be longer than 38 characters.");
      EXPECT_TRUE(m.flags & MB_ICONERROR);
    }
    ASSERT_FALSE(inputs.empty());
    EXPECT_EQ(inputs[0].kind, "input");
    EXPECT_EQ(inputs[0].caption, "Category Edit");
    EXPECT_EQ(inputs[0].text, "Category Name:");
    EXPECT_EQ(inputs[0].input, "Start name");
    // After a refusal the box still holds what was typed.
    if (inputs.size() > 1) {
      EXPECT_EQ(inputs[1].input, c.answers[0].text);
    }
  }
}

// ---- The real dialog --------------------------------------------------------

// Steps run one per timer tick inside the dialog's own message loop.
struct Script {
  std::vector<std::function<void(HWND dialog)>> steps;
  std::size_t next = 0;
  int ticks = 0;
  // Tells a dialog that Tick had to end from one that a step cancelled, as both return an empty
  // name.
  bool timedOut = false;
};
// A timer callback gets no user pointer, so the running script is reached through this global. It
// is null outside RunScript, which makes a stray tick harmless.
Script* gScript = nullptr;

// #32770 is the window class of standard dialogs, message boxes included, so the caption is
// compared as well. Returning FALSE stops the enumeration at the first match.
BOOL CALLBACK MatchDialog(HWND hwnd, LPARAM param) {
  wchar_t className[32] = {};
  wchar_t caption[64] = {};
  GetClassNameW(hwnd, className, 32);
  GetWindowTextW(hwnd, caption, 64);
  if (std::wstring(className) == L"#32770" && std::wstring(caption) == L"Category Edit") {
    *reinterpret_cast<HWND*>(param) = hwnd;
    return FALSE;
  }
  return TRUE;
}

HWND FindDialog() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &MatchDialog, reinterpret_cast<LPARAM>(&found));
  return found;
}

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  if (!gScript) return;
  HWND dialog = FindDialog();
  if (!dialog || !IsWindowVisible(dialog)) return;  // act as a user would: once it shows
  // Only ticks that find the dialog visible are counted. At 20 ms a tick the script gets about
  // four seconds before the dialog is cancelled for it, so a broken step fails the test and does
  // not hang it.
  if (++gScript->ticks > 200) {  // a step that never ends the dialog
    gScript->timedOut = true;
    EndDialog(dialog, IDCANCEL);
    return;
  }
  // The index moves on before the step runs. If the step itself pumps messages, a nested tick
  // takes the next step and does not repeat this one.
  if (gScript->next < gScript->steps.size()) gScript->steps[gScript->next++](dialog);
}

std::string Text(HWND hwnd) {
  wchar_t buffer[256] = {};
  GetWindowTextW(hwnd, buffer, 256);
  return Narrow(buffer);
}

HWND Edit(HWND dialog) { return GetDlgItem(dialog, TfrmCategoryName::kTxtCategoryNameId); }

void Type(HWND dialog, const std::string& text) {
  SetWindowTextW(Edit(dialog), Widen(text).c_str());
}

// Sent, not posted, so the dialog has fully handled the click on return and the caller can look at
// once whether it is still open.
void PressOk(HWND dialog) {
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

// Runs the real dialog with the script driving it. Only message boxes are answered through the
// seam; nullopt for the input request lets the dialog show.
std::string RunScript(const std::string& start, Script& script,
                      std::vector<ui::DialogRequest>& messages) {
  ResponderScope scope([&](const ui::DialogRequest& request) -> std::optional<int> {
    if (request.kind != "message") return std::nullopt;  // the real dialog shows
    messages.push_back(request);
    return IDOK;
  });
  gScript = &script;
  // With no window the system picks the timer id and ignores the 0, so the returned id is the one
  // to kill. The dialog's modal loop dispatches the ticks.
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, &Tick);
  const std::string result = TfrmCategoryName::Execute(nullptr, start);
  KillTimer(nullptr, timer);
  gScript = nullptr;
  return result;
}

TEST(CategoriesNameDialog, RealDialogKeepsItsLayoutAndRefusesLongNames) {
  Script script;
  std::vector<ui::DialogRequest> messages;
  bool stayedOpen = false, focusInEdit = false;
  script.steps = {
      [&](HWND dialog) {
        EXPECT_EQ(Text(dialog), "Category Edit");
        EXPECT_EQ(Text(GetDlgItem(dialog, TfrmCategoryName::kLabelId)), "Category Name:");
        EXPECT_EQ(Text(GetDlgItem(dialog, IDOK)), "OK");
        EXPECT_EQ(Text(GetDlgItem(dialog, IDCANCEL)), "Cancel");
        EXPECT_EQ(LOWORD(SendMessageW(dialog, DM_GETDEFID, 0, 0)), IDOK);
        EXPECT_EQ(Text(Edit(dialog)), "Old name");  // a rename starts from the name
        Type(dialog, k39);
        PressOk(dialog);
        stayedOpen = IsWindow(dialog) && IsWindowVisible(dialog);
      },
      [&](HWND dialog) {
        // Looked at one tick after the refusal, when the dialog has gone back to its own message
        // loop.
        focusInEdit = GetFocus() == Edit(dialog);
        Type(dialog, k38);
        PressOk(dialog);
      },
  };
  EXPECT_EQ(RunScript("Old name", script, messages), k38);
  EXPECT_FALSE(script.timedOut);
  EXPECT_TRUE(stayedOpen);
  EXPECT_TRUE(focusInEdit);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "Category name cannot be longer than 38 characters.");
}

TEST(CategoriesNameDialog, RealDialogKeysAndEmptyName) {
  const struct {
    const char* what;
    std::string typed;
    // The keys are posted because a dialog turns Enter and Escape into OK and Cancel in its
    // message loop; a sent key would go past that.
    std::function<void(HWND)> finish;
    std::string result;
  } cases[] = {
      {"Enter presses OK", "Holidays",
       [](HWND dialog) { PostMessageW(Edit(dialog), WM_KEYDOWN, VK_RETURN, 0x001C0001); },
       "Holidays"},
      {"Escape cancels", "Holidays",
       [](HWND dialog) { PostMessageW(Edit(dialog), WM_KEYDOWN, VK_ESCAPE, 0x00010001); }, ""},
      {"OK on an empty name", "", PressOk, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Script script;
    std::vector<ui::DialogRequest> messages;
    // Typing and finishing are separate steps, so the dialog's loop runs in between as it would
    // for a user.
    script.steps = {[&](HWND dialog) { Type(dialog, c.typed); }, c.finish};
    EXPECT_EQ(RunScript("", script, messages), c.result);
    EXPECT_FALSE(script.timedOut);
    EXPECT_TRUE(messages.empty());
  }
}

}  // namespace
