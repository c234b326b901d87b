// Message boxes and file and directory requesters, or the hook that answers them.

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

#include "qt_toolkit_impl.h"

namespace vorantis {
namespace {

QString SelectedFilter(const QStringList& filters, int index) {
  return index >= 0 && index < filters.size() ? filters[index] : QString();
}

QWidget* ActiveWindow() { return QApplication::activeWindow(); }

// " (*.a *.b)", as a filter name shows its patterns.
QString Shown(const QStringList& patterns) {
  return QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

}  // namespace

// Qt reads the patterns from the parentheses at the end of a filter's name. A name that
// already shows its patterns there ("Html files (*.html)") gets them once, not twice. "*.*"
// means every file, as users of such filters expect, while Qt would hide the names without a
// dot (klcompiler among them).
QStringList QtFilters(const std::string& filter) {
  QStringList parts = Q(filter).split(QLatin1Char('|'));
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QString name = parts[i];
    if (const QString shown = Shown(patterns); name.endsWith(shown)) name.chop(shown.size());
    for (QString& pattern : patterns)
      if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
    out << name + Shown(patterns);
  }
  return out;
}

void QtToolkit::SetRequesterHook(RequesterHook hook) { impl_->requesterHook = std::move(hook); }

void QtToolkit::MessageBox(const std::string& title, const std::string& text) {
  if (impl_->requesterHook) {
    impl_->requesterHook({RequesterKind::Message, title, text, {}, 0, false});
    return;
  }
  // Messages carry paths the user typed; they are shown as they are, never as markup.
  QMessageBox box(QMessageBox::Information, Q(title), Q(text), QMessageBox::Ok, ActiveWindow());
  box.setTextFormat(Qt::PlainText);
  impl_->EndWhenWaitsEnd(&box, [&box] { box.reject(); });
  box.exec();
}

std::vector<std::string> QtToolkit::OpenFileRequester(const std::string& title,
                                                      const std::string& initial,
                                                      const std::string& filter, int filterIndex,
                                                      bool multiple) {
  if (impl_->requesterHook) {
    return impl_->requesterHook(
        {RequesterKind::OpenFile, title, initial, filter, filterIndex, multiple});
  }
  QStringList filters = QtFilters(filter);
  QString selected = SelectedFilter(filters, filterIndex);
  QString joined = filters.join(QStringLiteral(";;"));
  std::vector<std::string> out;
  if (multiple) {
    for (const QString& f :
         QFileDialog::getOpenFileNames(ActiveWindow(), Q(title), Q(initial), joined, &selected)) {
      out.push_back(S(f));
    }
  } else if (QString f = QFileDialog::getOpenFileName(ActiveWindow(), Q(title), Q(initial), joined,
                                                      &selected);
             !f.isEmpty()) {
    out.push_back(S(f));
  }
  return out;
}

std::string QtToolkit::SaveFileRequester(const std::string& title, const std::string& initial,
                                         const std::string& filter, int filterIndex,
                                         int* selectedFilter) {
  int chosen = filterIndex;
  std::string path;
  if (impl_->requesterHook) {
    auto answer = impl_->requesterHook(
        {RequesterKind::SaveFile, title, initial, filter, filterIndex, false, &chosen});
    if (!answer.empty()) path = answer.front();
  } else {
    QStringList filters = QtFilters(filter);
    QString selected = SelectedFilter(filters, filterIndex);
    path = S(QFileDialog::getSaveFileName(ActiveWindow(), Q(title), Q(initial),
                                          filters.join(QStringLiteral(";;")), &selected));
    chosen = static_cast<int>(filters.indexOf(selected));
  }
  if (selectedFilter) *selectedFilter = chosen;
  return path;
}

bool QtToolkit::ShellOpen(const std::string& path) {
  if (impl_->requesterHook) {
    impl_->requesterHook({RequesterKind::ShellOpen, {}, path, {}, 0, false});
    return true;
  }
  return QDesktopServices::openUrl(QUrl::fromLocalFile(Q(path)));
}

std::string QtToolkit::PathRequester(const std::string& title, const std::string& initial) {
  std::string path;
  if (impl_->requesterHook) {
    auto answer = impl_->requesterHook({RequesterKind::Path, title, initial, {}, 0, false});
    path = answer.empty() ? std::string() : answer.front();
  } else {
    path = S(QFileDialog::getExistingDirectory(ActiveWindow(), Q(title), Q(initial)));
  }
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

}  // namespace vorantis
