#pragma once
// The Qt side of a Real or Integer field with limits (kit::within): keys that cannot make a
// number are refused as typed, a number beyond the limits may stand while it is being typed
// (5 on the way to 50), and what the field does not take when editing ends goes back to the
// value the field holds, as a spin box goes back to its previous value.
#include "platform/kit/kit.h"

#include <QString>
#include <QValidator>

#include <functional>
#include <string>

namespace kit {

class RangeValidator : public QValidator {
public:
  // `kept`: the text of the value the field holds.
  RangeValidator(const Control& c, std::function<std::string()> kept, QObject* parent)
      : QValidator(parent), c_(c), kept_(std::move(kept)) {}

  State validate(QString& input, int& /*pos*/) const override {
    if (field_takes(c_, input.toStdString())) return Acceptable;
    const QString keys = c_.kind == Field::Integer ? "+- 0123456789" : "+- 0123456789.eEdD";
    for (QChar ch : input)
      if (!keys.contains(ch)) return Invalid;
    return Intermediate;
  }
  void fixup(QString& input) const override { input = QString::fromStdString(kept_()); }

private:
  const Control& c_;
  std::function<std::string()> kept_;
};

}  // namespace kit
