// OpenGL helpers shared by the backends: framebuffer objects, pixel read-back, outline text.
#include "platform/kit/kit_impl.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <QFont>
#include <QFontMetricsF>
#include <QPainterPath>

#include <array>
#include <deque>

namespace kit {

namespace {
// Draws off screen, reads pixels back and draws text as filled outlines. Each framebuffer method
// looks its entry points up afresh through the caller's GetProc and does nothing, or reports
// false, when one is missing. An Fbo owns one framebuffer and two renderbuffers, made by create
// and released by destroy, with bind, unbind and blit used in between. read_pixels takes whatever
// framebuffer is bound for reading, and gl_outline_text draws through the current matrices. All of
// it needs a current OpenGL context.
struct FboProcs {
  PFNGLGENFRAMEBUFFERSPROC gen_fb = nullptr;
  PFNGLBINDFRAMEBUFFERPROC bind_fb = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC del_fb = nullptr;
  PFNGLGENRENDERBUFFERSPROC gen_rb = nullptr;
  PFNGLBINDRENDERBUFFERPROC bind_rb = nullptr;
  PFNGLDELETERENDERBUFFERSPROC del_rb = nullptr;
  PFNGLRENDERBUFFERSTORAGEPROC storage = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC attach = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC status = nullptr;
  bool ok() const {
    return gen_fb && bind_fb && del_fb && gen_rb && bind_rb && del_rb && storage && attach &&
           status;
  }
};
FboProcs procs(GetProc gp) {
  FboProcs p;
  p.gen_fb = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(gp("glGenFramebuffers"));
  p.bind_fb = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(gp("glBindFramebuffer"));
  p.del_fb = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(gp("glDeleteFramebuffers"));
  p.gen_rb = reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(gp("glGenRenderbuffers"));
  p.bind_rb = reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(gp("glBindRenderbuffer"));
  p.del_rb = reinterpret_cast<PFNGLDELETERENDERBUFFERSPROC>(gp("glDeleteRenderbuffers"));
  p.storage = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(gp("glRenderbufferStorage"));
  p.attach = reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(gp("glFramebufferRenderbuffer"));
  p.status = reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(gp("glCheckFramebufferStatus"));
  return p;
}
}  // namespace

// Leaves the new framebuffer bound when it succeeds. The object names are overwritten without a
// look at old ones, so a live Fbo has to be destroyed before it is created again.
bool Fbo::create(GetProc gp, int width, int height) {
  FboProcs p = procs(gp);
  if (!p.ok() || width < 1 || height < 1) return false;
  GLint max_rb = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &max_rb);
  if (width > max_rb || height > max_rb) return false;
  w = width, h = height;
  p.gen_fb(1, &fb);
  p.bind_fb(GL_FRAMEBUFFER, fb);
  p.gen_rb(1, &colour);
  p.bind_rb(GL_RENDERBUFFER, colour);
  p.storage(GL_RENDERBUFFER, GL_RGBA8, w, h);
  p.attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  p.gen_rb(1, &depth);
  p.bind_rb(GL_RENDERBUFFER, depth);
  p.storage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
  // One packed buffer serves both depth and stencil, so destroy has only two renderbuffers to
  // delete.
  p.attach(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  p.attach(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
  bool ok = p.status(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (!ok) destroy(gp);
  return ok;
}

void Fbo::bind(GetProc gp) const {
  FboProcs p = procs(gp);
  if (!p.ok()) return;
  p.bind_fb(GL_FRAMEBUFFER, fb);
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
}

void Fbo::unbind(GetProc gp, unsigned to) {
  FboProcs p = procs(gp);
  if (p.ok()) p.bind_fb(GL_FRAMEBUFFER, to);
}

// Copies colour only, stretching to the target size by the nearest pixel, and leaves `to` bound
// for both reading and drawing.
void Fbo::blit(GetProc gp, unsigned to, int to_w, int to_h) const {
  FboProcs p = procs(gp);
  auto blit_fb = reinterpret_cast<PFNGLBLITFRAMEBUFFERPROC>(gp("glBlitFramebuffer"));
  if (!p.ok() || !blit_fb || !fb) return;
  p.bind_fb(GL_READ_FRAMEBUFFER, fb);
  p.bind_fb(GL_DRAW_FRAMEBUFFER, to);
  blit_fb(0, 0, w, h, 0, 0, to_w, to_h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  p.bind_fb(GL_FRAMEBUFFER, to);
}

// Leaves framebuffer 0 bound, so a caller drawing elsewhere must bind its own target again. Zeroed
// names make a second call delete nothing.
void Fbo::destroy(GetProc gp) {
  FboProcs p = procs(gp);
  if (!p.ok()) return;
  p.bind_fb(GL_FRAMEBUFFER, 0);
  if (colour) p.del_rb(1, &colour);
  if (depth) p.del_rb(1, &depth);
  if (fb) p.del_fb(1, &fb);
  fb = colour = depth = 0;
  w = h = 0;
}

QImage read_pixels(int w, int h) {
  if (w < 1 || h < 1) return {};
  QImage img(w, h, QImage::Format_RGBA8888);
  glFinish();
  // RGBA rows are 4 * w bytes, already a multiple of four, so GL packs them without padding, just
  // as the image's lines lie in memory.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, img.bits());
  // GL rows run bottom to top; the alpha of a cleared background is not the picture's.
  return img.mirrored(false, true).convertToFormat(QImage::Format_RGB32);
}

namespace {
void tess_begin(GLenum mode) { glBegin(mode); }
void tess_end() { glEnd(); }
void tess_vertex(void* v) { glVertex3dv(static_cast<const GLdouble*>(v)); }
// Called where contours cross and a vertex is needed that no contour has. `data` is the deque
// given to gluTessBeginPolygon; the new point is kept there because the tessellator hands its
// address to tess_vertex later. The weights go unused, as vertices carry nothing but a position.
void tess_combine(GLdouble c[3], void* [4], GLfloat[4], void** out, void* data) {
  auto* store = static_cast<std::deque<std::array<GLdouble, 3>>*>(data);
  store->push_back({c[0], c[1], c[2]});
  *out = store->back().data();
}
}  // namespace

// Glyph outlines filled by the GLU tessellator with the odd-even rule, so holes stay open.
void gl_outline_text(const QString& family, int justify, const QString& s) {
  if (s.isEmpty()) return;
  QFont font(family);
  font.setPixelSize(100);
  QPainterPath path;
  path.addText(0, 0, font, s);
  QFontMetricsF fm(font);
  const double em = fm.capHeight() > 0 ? fm.capHeight() : 72.0;
  const double adv = fm.horizontalAdvance(s);
  // With a capital height of 80 and an advance of 200, justify 1 shifts by -100, so the text runs
  // from x = -1.25 to 1.25.
  const double shift = justify == 1 ? -adv / 2 : justify == 2 ? -adv : 0;
  const QList<QPolygonF> polys = path.toSubpathPolygons();
  // Deques keep the addresses that the tessellator holds while it works.
  std::deque<std::array<GLdouble, 3>> verts, combined;
  GLUtesselator* t = gluNewTess();
  if (!t) return;
  gluTessCallback(t, GLU_TESS_BEGIN, reinterpret_cast<void (*)()>(tess_begin));
  gluTessCallback(t, GLU_TESS_END, reinterpret_cast<void (*)()>(tess_end));
  gluTessCallback(t, GLU_TESS_VERTEX, reinterpret_cast<void (*)()>(tess_vertex));
  gluTessCallback(t, GLU_TESS_COMBINE_DATA, reinterpret_cast<void (*)()>(tess_combine));
  gluTessProperty(t, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
  gluTessNormal(t, 0, 0, 1);
  glNormal3d(0, 0, 1);
  gluTessBeginPolygon(t, &combined);
  for (const QPolygonF& p : polys) {
    gluTessBeginContour(t);
    for (const QPointF& q : p) {
      // Qt's y runs down; one unit of the scene is the height of a capital letter.
      verts.push_back({(q.x() + shift) / em, -q.y() / em, 0.0});
      // The first pointer gives the position to tessellate, the second is what tess_vertex gets
      // back; both are the stored array, which must live until gluTessEndPolygon.
      gluTessVertex(t, verts.back().data(), verts.back().data());
    }
    gluTessEndContour(t);
  }
  gluTessEndPolygon(t);
  gluDeleteTess(t);
}

}  // namespace kit
