// Replaying 2-D drawing: on a painter (screen, image, PDF) and as HP-GL/2.
#include "platform/kit/kit_impl.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>

#include <cmath>   // std::lround
#include <cstdio>  // std::snprintf

namespace kit {

namespace {
// Turns a list of drawing primitives, held as fractions of the frame with y running up, into
// output. replay scales them to the size it is given; render wraps it around a new image, and
// encode_pdf takes the page size from that image before replaying onto a PDF page. hpgl walks the
// same list on its own and writes plotter commands instead. Primitives go out in list order, so
// later ones lie over earlier ones.
QColor qcol(Rgb c) { return QColor(c.r, c.g, c.b); }
}  // namespace

void Canvas::replay(QPainter& p, int width, int height) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  if (!pixels.isNull())
    p.drawImage(QRect(0, 0, width, height), pixels);
  else
    p.fillRect(QRect(0, 0, width, height), qcol(background));
  const double W = width, H = height;
  // Pen widths grow only above a height of 600: at 1200 a width of 1 becomes 2, while at 300 it
  // stays 1.
  const double scale = std::max(1.0, H / 600.0);
  auto X = [&](float x) { return x * W; };
  auto Y = [&](float y) { return (1.0 - y) * H; };
  for (const Prim& q : prims) {
    QPen pen(qcol(q.colour));
    pen.setWidthF(q.width * scale);
    p.setPen(pen);
    switch (q.kind) {
    case Prim::Line: p.drawLine(QPointF(X(q.x0), Y(q.y0)), QPointF(X(q.x1), Y(q.y1))); break;
    case Prim::Circle: {
      // The radius is a fraction of the width and serves both axes, so the circle stays round
      // whatever the aspect ratio.
      double r = q.x1 * W;
      p.setBrush(q.filled ? QBrush(qcol(q.colour)) : Qt::NoBrush);
      p.drawEllipse(QPointF(X(q.x0), Y(q.y0)), r, r);
      // A brush left set would fill the next unfilled rectangle, since drawRect paints with the
      // current brush.
      p.setBrush(Qt::NoBrush);
      break;
    }
    case Prim::Rect: {
      // Flipping y turns the corners over: y from 0.2 to 0.8 at height 480 gives 384 to 96, a
      // negative height that normalized() puts right.
      QRectF r(QPointF(X(q.x0), Y(q.y0)), QPointF(X(q.x1), Y(q.y1)));
      if (q.filled)
        p.fillRect(r.normalized(), qcol(q.colour));
      else
        p.drawRect(r.normalized());
      break;
    }
    case Prim::Text: {
      QFont f("DejaVu Sans");
      f.setPixelSize(
          std::max(6, static_cast<int>(std::lround((q.height > 0 ? q.height : 0.025) * H))));
      p.setFont(f);
      const QString s = QString::fromStdString(q.text);
      const double shift = q.justify * QFontMetricsF(f).horizontalAdvance(s) / 2;
      p.drawText(QPointF(X(q.x0) - shift, Y(q.y0)), s);
      break;
    }
    }
  }
  p.restore();
}

QImage Canvas::render() const {
  int width = w > 0 ? w : (pixels.isNull() ? 640 : pixels.width());
  int height = h > 0 ? h : (pixels.isNull() ? 480 : pixels.height());
  QImage img(width, height, QImage::Format_RGB32);
  img.fill(qcol(background));
  QPainter p(&img);
  replay(p, width, height);
  p.end();
  return img;
}

// HP-GL/2 on a plotter frame of 10000 x 7500 units; pen colours through PC.
std::string Canvas::hpgl() const {
  std::string out = "IN;SP1;";
  char buf[160];
  auto X = [](float x) { return static_cast<long>(std::lround(x * 10000)); };
  auto Y = [](float y) { return static_cast<long>(std::lround(y * 7500)); };
  Rgb pen{-1, -1, -1};
  for (const Prim& q : prims) {
    if (q.colour.r != pen.r || q.colour.g != pen.g || q.colour.b != pen.b) {
      pen = q.colour;
      std::snprintf(buf, sizeof buf, "PC1,%d,%d,%d;SP1;", pen.r, pen.g, pen.b);
      out += buf;
    }
    switch (q.kind) {
    case Prim::Line:
      std::snprintf(buf, sizeof buf, "PU%ld,%ld;PD%ld,%ld;", X(q.x0), Y(q.y0), X(q.x1), Y(q.y1));
      out += buf;
      break;
    case Prim::Circle:
      std::snprintf(buf, sizeof buf, "PU%ld,%ld;%s%ld;", X(q.x0), Y(q.y0), q.filled ? "WG" : "CI",
                    X(q.x1));
      out += buf;
      // The angles go in before the closing semicolon: a radius of 0.05 turns WG500; into
      // WG500,0,360;.
      if (q.filled) out.insert(out.size() - 1, ",0,360");
      break;
    case Prim::Rect:
      std::snprintf(buf, sizeof buf, "PU%ld,%ld;%s%ld,%ld;", X(q.x0), Y(q.y0),
                    q.filled ? "RA" : "EA", X(q.x1), Y(q.y1));
      out += buf;
      break;
    case Prim::Text:
      // Label origins 1, 4 and 7: the baseline's left end, middle and right end.
      if (q.justify != 0) out += q.justify == 1 ? "LO4;" : "LO7;";
      std::snprintf(buf, sizeof buf, "PU%ld,%ld;LB", X(q.x0), Y(q.y0));
      out += buf;
      out += q.text;
      out += "\x03;";
      // The label origin outlasts the label, and a text with justify 0 sends no LO of its own, so
      // it goes back to 1 here.
      if (q.justify != 0) out += "LO1;";
      break;
    }
  }
  out += "PU;SP0;\n";
  return out;
}

bool encode_pdf(const Canvas& c, QByteArray& bytes) {
  QImage shown = c.render();
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter pdf(&buffer);
  pdf.setResolution(96);
  // 640 pixels become 640 points, about 853 device units at 96 dots per inch; hence replay gets
  // the viewport's size, not the image's.
  pdf.setPageSize(QPageSize(QSizeF(shown.width(), shown.height()), QPageSize::Point));
  pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPainter p;
  if (!p.begin(&pdf)) return false;
  QRect r = p.viewport();
  c.replay(p, r.width(), r.height());
  return p.end();
}

}  // namespace kit
