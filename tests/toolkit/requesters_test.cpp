/*
 * Checks the Qt toolkit's requesters: message boxes and the open, save and path requesters. Once a
 * hook is set with SetRequesterHook, each call is handed to it as a RequesterCall, and the hook's
 * answer is returned in place of a dialog. Without a hook the real Qt dialog opens, and the tests
 * reach it through a zero-delay timer that fires inside the dialog's own event loop. QtFilters
 * turns "name|patterns|..." filter strings into Qt name filters.
 */
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include "toolkit/qt_toolkit_impl.h"
#include "toolkit_fixture.h"

namespace vorantis {
namespace {

using RequesterTest = ToolkitTest;

TEST_F(RequesterTest, TheHookAnswersEveryKindAndSeesItsArguments) {
  std::vector<RequesterCall> calls;
  tk->SetRequesterHook([&](const RequesterCall& call) {
    // Each call is recorded so its arguments can be checked after all four requesters have
    // returned.
    calls.push_back(call);
    if (call.kind == RequesterKind::OpenFile) return std::vector<std::string>{"/t/a.kl", "/t/b.kl"};
    if (call.kind == RequesterKind::Path) return std::vector<std::string>{"/t/src"};
    if (call.kind == RequesterKind::SaveFile) return std::vector<std::string>{"/t/report.html"};
    // The message box is the remaining kind; it gets an empty answer.
    return std::vector<std::string>{};
  });
  tk->MessageBox("Vorantis 1.1", "Cannot create GUI window!");
  auto files = tk->OpenFileRequester("Choose file(s) for testing...", "/t/",
                                     "Selected Pattern (*.kl)|*.kl|All files (*.*)|*.*", 0, true);
  EXPECT_EQ(files, (std::vector<std::string>{"/t/a.kl", "/t/b.kl"}));
  // The hook answers "/t/src", and the requester adds the trailing slash itself.
  EXPECT_EQ(tk->PathRequester("Choose Source directory...", "/t"), "/t/src/")
      << "ends with a slash";
  EXPECT_EQ(tk->SaveFileRequester("Save", "r.html", "HTML (*.html)|*.html", 0), "/t/report.html");
  // The calls come in the order made: message, open, path, save.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].kind, RequesterKind::Message);
  EXPECT_EQ(calls[0].text, "Cannot create GUI window!");
  EXPECT_EQ(calls[1].filter, "Selected Pattern (*.kl)|*.kl|All files (*.*)|*.*");
  EXPECT_TRUE(calls[1].multiple);
  EXPECT_EQ(calls[2].title, "Choose Source directory...");
  // The path requester passes its starting directory in the call's text field.
  EXPECT_EQ(calls[2].text, "/t");
}

// Message texts carry paths the user typed ("This is not a valid directory: " and the path);
// they are shown as they are, never read as markup.
TEST_F(RequesterTest, AMessageBoxShowsItsTextAsPlainText) {
  // The format starts as RichText, so the check fails if the timer never reached the box.
  Qt::TextFormat format = Qt::RichText;
  QString shown;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    format = box->textFormat();
    shown = box->text();
    // Accepting closes the box, so MessageBox can return and the checks below run.
    box->accept();
  });
  tk->MessageBox("Vorantis 1.1", "This is not a valid directory: \r\n/tmp/<b>x</b>/");
  EXPECT_EQ(format, Qt::PlainText);
  EXPECT_EQ(shown, QStringLiteral("This is not a valid directory: \r\n/tmp/<b>x</b>/"));
}

// The progress window's Save Report filters, as the real requester shows them.
TEST_F(RequesterTest, TheSaveRequesterShowsEachFiltersPatternsOnce) {
  QStringList shown;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    shown = dialog->nameFilters();
    // Rejecting cancels the requester, which then answers an empty name.
    dialog->reject();
  });
  EXPECT_EQ(tk->SaveFileRequester("Choose target filename...", "",
                                  "Html files (*.html)|*.html|All files (*.*)|*.*", 0),
            "");
  // A name that already shows its patterns keeps them once, so the result is "Html files (*.html)"
  // and not "Html files (*.html) (*.html)". "*.*" becomes "*".
  EXPECT_EQ(shown, (QStringList{"Html files (*.html)", "All files (*)"}));
}

TEST_F(RequesterTest, ACancelledRequesterAnswersNothing) {
  tk->SetRequesterHook([](const RequesterCall&) { return std::vector<std::string>{}; });
  // Every kind answers an empty result when the hook gives nothing back.
  EXPECT_TRUE(tk->OpenFileRequester("t", "", "All|*", 0, false).empty());
  EXPECT_EQ(tk->PathRequester("t", ""), "");
  EXPECT_EQ(tk->SaveFileRequester("t", "", "All|*", 0), "");
}

// Filters are written the way users of such requesters know them; Qt must still show every
// file under "*.*", extensionless executables like klcompiler included. A name that shows its
// patterns already shows them once.
TEST(RequesterFilters, BecomeQtFiltersWithStarDotStarMeaningEveryFile) {
  struct Case {
    std::string filter;
    QStringList expected;
  };
  // A name that already holds its patterns stays as it is. A name without them, or with other
  // parentheses, gets the patterns appended. ";" between patterns becomes a space. A trailing name
  // with no patterns is dropped, and an empty filter gives no filters at all.
  const Case cases[] = {
      {"Html files (*.html)|*.html|All files (*.*)|*.*", {"Html files (*.html)", "All files (*)"}},
      {"Selected Pattern (*.kl)|*.kl", {"Selected Pattern (*.kl)"}},
      {"Sources (*.kl *.kli)|*.kl;*.kli", {"Sources (*.kl *.kli)"}},
      {"Old files (old)|*.bak", {"Old files (old) (*.bak)"}},
      {"Korvalang sources|*.kl;*.kli", {"Korvalang sources (*.kl *.kli)"}},
      {"Named|klcompiler|Dangling", {"Named (klcompiler)"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(QtFilters(c.filter), c.expected) << c.filter;
}

}  // namespace
}  // namespace vorantis
