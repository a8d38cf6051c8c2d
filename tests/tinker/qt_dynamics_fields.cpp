// The real fields of dialog "DYNAMICS Options" in the Qt backend keep to the dialog's limits as
// its spins do: keys that make no number are refused as typed, a number beyond the limits may
// stand while it is typed but is refused when the field is read (the field shows its old value
// again), and a value the program puts is brought within them and shown so that it reads back.
// Exit code 0 when all of that holds; each fault is printed.
#include "engine_gui/tinker_dynamics.h"
#include "platform/kit/kit.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QValidator>

#include <cstdio>
#include <string>

namespace {

int faults = 0;

void expect(bool ok, const std::string& what) {
  if (!ok) {
    std::printf("%s\n", what.c_str());
    ++faults;
  }
}

// The line edit of the dialog shown whose text is `text`.
QLineEdit* field_showing(const QString& text) {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->property("kit_res").toInt() == 109)
      for (QLineEdit* e : top->findChildren<QLineEdit*>())
        if (e->text() == text) return e;
  return nullptr;
}

// Types `keys` into the field in place of its text.
void type(QLineEdit* e, const char* keys) {
  e->selectAll();
  QTest::keyClick(e, Qt::Key_Delete);
  QTest::keyClicks(e, keys);
}

}  // namespace

int main(int argc, char** argv) {
  tinker::register_dynamics_dialog(109, 100, 50000);
  kit::init(argc, argv);
  kit::Kit& k = kit::the();
  k.open_window(640, 480, "dynamics fields");
  auto d = k.load_dialog(109);
  d->put_real(1071, 1.0);
  d->put_real(1008, 0.1);
  d->put_real(1073, 300.0);
  d->put_real(1074, 1.0);
  d->show(kit::Dialog::Show::Modeless);
  QLineEdit* step = field_showing("1.0");
  QLineEdit* temp = field_showing("300.00");
  if (!step || !temp || !step->validator()) {
    std::printf("the step length and temperature fields have no limits in Qt\n");
    return 1;
  }
  int pos = 0;
  const struct {
    const char* text;
    QValidator::State state;
  } states[] = {{"50", QValidator::Acceptable},   {"0.1", QValidator::Acceptable},
                {"100", QValidator::Acceptable},  {"500", QValidator::Intermediate},
                {"0.05", QValidator::Intermediate}, {"abc", QValidator::Invalid},
                {"nan", QValidator::Invalid}};
  for (const auto& s : states) {
    QString t = s.text;
    expect(step->validator()->validate(t, pos) == s.state,
           std::string("the step length field judges ") + s.text + " wrongly");
  }

  // Letters are refused as typed.
  type(step, "2.5x");
  expect(step->text() == "2.5", "the step length field took a letter: " + step->text().toStdString());
  expect(d->get_real(1071) == 2.5, "the step length 2.5 was not taken");
  // A number beyond the limits is refused when read; the field shows the value it keeps.
  type(step, "500");
  expect(d->get_real(1071) == 2.5, "the step length 500 was taken");
  step->clearFocus();
  expect(d->get_real(1071) == 2.5, "the step length 500 was taken after editing");
  expect(step->text() == "2.5", "the step length field shows " + step->text().toStdString());
  type(temp, "2");
  expect(d->get_real(1073) == 300.0, "the temperature 2 K was taken");
  type(temp, "10000");
  expect(d->get_real(1073) == 10000.0, "the temperature 10000 K was not taken");
  // When editing ends (Return, or the field loses focus) Qt fixes what the field does not take:
  // the field goes back to the value it keeps.
  type(temp, "20000");
  QString typed = temp->text();
  temp->validator()->fixup(typed);
  expect(typed == "10000", "editing that ends leaves the temperature " + typed.toStdString());
  // Puts are brought within the limits and read back as put.
  d->put_real(1071, 500.0);
  expect(d->get_real(1071) == 100.0, "a step length put as 500 reads back as " +
                                         std::to_string(d->get_real(1071)));
  d->put_real(1008, 0.001);
  expect(d->get_real(1008) == 0.001, "a dump interval put as 0.001 reads back as " +
                                         std::to_string(d->get_real(1008)));
  d->hide();
  return faults == 0 ? 0 : 1;
}
