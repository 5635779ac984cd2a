// The PDF file device: the page model written through cairo's PDF surface (fonts embedded as tagged
// subsets, every character through its font or a fallback font that has it, outline as bookmarks). The screen
// and the printer stay on Qt's painter (pagemodel.cpp); both read the same page model.

#include "reportwriter/devices.h"
#include "reportwriter/generator.h"
#include "reportwriter/pagemodel.h"

#include <QFile>
#include <QHash>
#include <QtMath>

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace rw
{

namespace
{

template <typename T, void (*Free)(T *)> struct Deleter {
    void operator()(T *p) const
    {
        if (p) Free(p);
    }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, Deleter<cairo_surface_t, cairo_surface_destroy>>;
using ContextPtr = std::unique_ptr<cairo_t, Deleter<cairo_t, cairo_destroy>>;
using FacePtr = std::unique_ptr<cairo_font_face_t, Deleter<cairo_font_face_t, cairo_font_face_destroy>>;
using ScaledFontPtr =
    std::unique_ptr<cairo_scaled_font_t, Deleter<cairo_scaled_font_t, cairo_scaled_font_destroy>>;
using OptionsPtr =
    std::unique_ptr<cairo_font_options_t, Deleter<cairo_font_options_t, cairo_font_options_destroy>>;
using PatternPtr = std::unique_ptr<FcPattern, Deleter<FcPattern, FcPatternDestroy>>;

// A text's glyphs from the origin, with its advance; one or more runs when fallback fonts carry some of its
// characters.
struct Run {
    cairo_scaled_font_t *font = nullptr;
    std::vector<cairo_glyph_t> glyphs;
};
struct Shaped {
    std::vector<Run> runs;
    double width = 0;
};

// One font of the report (family, size, weight, slant) and the texts shaped in it: a page repeats the same
// dates, names and captions.
class PdfFont
{
public:
    PdfFont(const Font &f, const cairo_font_options_t *options)
        : family_(f.family.toUtf8()), size_(f.pointSize), bold_(f.bold), italic_(f.italic), options_(options)
    {
        primary_ = scaled(face(nullptr));
        cairo_font_extents_t e{};
        cairo_scaled_font_extents(primary_.get(), &e);
        ascent_ = e.ascent;
        lineHeight_ = e.height;
    }
    cairo_status_t status() const { return cairo_scaled_font_status(primary_.get()); }
    double ascent() const { return ascent_; }
    double lineHeight() const { return lineHeight_; }

    const Shaped &shape(const QString &text)
    {
        auto it = texts_.find(text);
        if (it != texts_.end()) return it->second;
        if (texts_.size() > 20000) texts_.clear(); // a bound for reports of many distinct texts
        Shaped shaped;
        // Runs of characters the primary font has, and of those it lacks (each through the font fontconfig
        // finds for it).
        qsizetype start = 0;
        while (start < text.size()) {
            const uint first = text.at(start).isHighSurrogate() && start + 1 < text.size()
                                   ? QChar::surrogateToUcs4(text.at(start), text.at(start + 1))
                                   : text.at(start).unicode();
            cairo_scaled_font_t *font = fontFor(first);
            qsizetype end = start;
            while (end < text.size()) {
                const bool pair = text.at(end).isHighSurrogate() && end + 1 < text.size();
                const uint c =
                    pair ? QChar::surrogateToUcs4(text.at(end), text.at(end + 1)) : text.at(end).unicode();
                if (fontFor(c) != font) break;
                end += pair ? 2 : 1;
            }
            const QByteArray utf8 = text.mid(start, end - start).toUtf8();
            cairo_glyph_t *glyphs = nullptr;
            int count = 0;
            if (cairo_scaled_font_text_to_glyphs(font, shaped.width, 0, utf8.constData(),
                                                 static_cast<int>(utf8.size()), &glyphs, &count, nullptr,
                                                 nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
                count > 0) {
                // The glyphs are placed from shaped.width on; the run ends at its last glyph's advance.
                shaped.width = glyphs[count - 1].x + advance(font, glyphs[count - 1].index);
                shaped.runs.push_back({font, std::vector<cairo_glyph_t>(glyphs, glyphs + count)});
            }
            cairo_glyph_free(glyphs);
            start = end;
        }
        return texts_.emplace(text, std::move(shaped)).first->second;
    }

private:
    FacePtr face(const FcCharSet *needs)
    {
        if (!needs)
            return FacePtr(cairo_toy_font_face_create(
                family_.constData(), italic_ ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                bold_ ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL));
        PatternPtr pattern(FcPatternCreate());
        FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8 *>(family_.constData()));
        FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold_ ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern.get(), FC_SLANT, italic_ ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddCharSet(pattern.get(), FC_CHARSET, needs);
        FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
        FcDefaultSubstitute(pattern.get());
        FcResult result = FcResultNoMatch;
        PatternPtr matched(FcFontMatch(nullptr, pattern.get(), &result));
        if (!matched) return nullptr;
        return FacePtr(cairo_ft_font_face_create_for_pattern(matched.get()));
    }

    ScaledFontPtr scaled(const FacePtr &face)
    {
        cairo_matrix_t size, identity;
        cairo_matrix_init_scale(&size, size_, size_);
        cairo_matrix_init_identity(&identity);
        return ScaledFontPtr(cairo_scaled_font_create(face.get(), &size, &identity, options_));
    }

    // The font that draws character c: the report's own where it has c, else the font fontconfig chooses
    // for it (the report's own again when none has it: its missing-glyph box). Asked once per character.
    cairo_scaled_font_t *fontFor(uint c)
    {
        if (c < 0x80) return primary_.get();
        auto it = fallbackOf_.find(c);
        if (it != fallbackOf_.end()) return it->second;
        cairo_scaled_font_t *chosen = primary_.get();
        if (has(primary_.get(), c)) return fallbackOf_.emplace(c, chosen).first->second;
        std::unique_ptr<FcCharSet, Deleter<FcCharSet, FcCharSetDestroy>> needs(FcCharSetCreate());
        FcCharSetAddChar(needs.get(), c);
        if (FacePtr f = face(needs.get())) {
            ScaledFontPtr s = scaled(f);
            if (cairo_scaled_font_status(s.get()) == CAIRO_STATUS_SUCCESS && has(s.get(), c)) {
                chosen = s.get();
                fallbacks_.push_back(std::move(s));
            }
        }
        fallbackOf_.emplace(c, chosen);
        return chosen;
    }

    static bool has(cairo_scaled_font_t *font, uint c)
    {
        FT_Face face = cairo_ft_scaled_font_lock_face(font);
        if (!face) return false;
        const bool found = FT_Get_Char_Index(face, c) != 0;
        cairo_ft_scaled_font_unlock_face(font);
        return found;
    }

    double advance(cairo_scaled_font_t *font, unsigned long glyph)
    {
        cairo_glyph_t g{glyph, 0, 0};
        cairo_text_extents_t e{};
        cairo_scaled_font_glyph_extents(font, &g, 1, &e);
        return e.x_advance;
    }

    QByteArray family_;
    double size_;
    bool bold_, italic_;
    const cairo_font_options_t *options_;
    ScaledFontPtr primary_;
    double ascent_ = 0, lineHeight_ = 0;
    std::vector<ScaledFontPtr> fallbacks_;
    std::unordered_map<uint, cairo_scaled_font_t *> fallbackOf_;
    std::unordered_map<QString, Shaped> texts_;
};

struct FontKey {
    QString family;
    double size;
    bool bold, italic;
    bool operator==(const FontKey &o) const = default;
};

// Draws pages on cairo's PDF surface. Coordinates go to cairo in points (its unit here) with an identity
// matrix, so that the fonts made for it serve every text without cairo deriving new ones. Glyphs of texts
// that follow each other in one font and colour go to cairo in one call: cairo records, analyses and writes
// each call apart, and a page of a day's report holds some three hundred texts in a handful of styles.
class PdfPainter
{
public:
    explicit PdfPainter(cairo_surface_t *surface) : cr_(cairo_create(surface))
    {
        options_.reset(cairo_font_options_create());
        cairo_surface_get_font_options(surface, options_.get());
    }
    // The first failure of a page: cairo's own, or a picture or text that could not be drawn.
    cairo_status_t status() const
    {
        return failure_ != CAIRO_STATUS_SUCCESS ? failure_ : cairo_status(cr_.get());
    }

    void page(const Page &page)
    {
        cairo_t *cr = cr_.get();
        constexpr double k = kPointsPerMm;
        for (const PageItem &i : page.items) {
            const QRectF &r = i.rect;
            if (i.kind != PageItem::Kind::Text) flush();
            switch (i.kind) {
            case PageItem::Kind::Text:
                text(i);
                break;
            case PageItem::Kind::Line:
                colour(i.color);
                cairo_set_line_width(cr, i.thicknessPt);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
                cairo_move_to(cr, r.left() * k, r.top() * k);
                if (r.height() <= r.width())
                    cairo_line_to(cr, r.right() * k, r.top() * k);
                else
                    cairo_line_to(cr, r.left() * k, r.bottom() * k);
                cairo_stroke(cr);
                break;
            case PageItem::Kind::Box:
                colour(i.color);
                cairo_rectangle(cr, r.x() * k, r.y() * k, r.width() * k, r.height() * k);
                cairo_fill(cr);
                break;
            case PageItem::Kind::Image:
                image(i);
                break;
            case PageItem::Kind::Polyline:
                if (i.points.size() < 2) break;
                colour(i.color);
                cairo_set_line_width(cr, i.thicknessPt);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                cairo_move_to(cr, i.points[0].x() * k, i.points[0].y() * k);
                for (qsizetype p = 1; p < i.points.size(); ++p)
                    cairo_line_to(cr, i.points[p].x() * k, i.points[p].y() * k);
                cairo_stroke(cr);
                break;
            }
        }
        flush();
        cairo_show_page(cr);
    }

private:
    PdfFont &font(const Font &f)
    {
        const FontKey key{f.family, f.pointSize, f.bold, f.italic};
        if (current_ && currentKey_ == key) return *current_;
        auto it = std::find_if(fonts_.begin(), fonts_.end(), [&](const auto &e) { return e.first == key; });
        if (it == fonts_.end()) {
            // Report positions are given for Arial; fontconfig gives its metric twin where Arial is missing.
            fonts_.emplace_back(key, std::make_unique<PdfFont>(f, options_.get()));
            it = fonts_.end() - 1;
        }
        currentKey_ = key;
        current_ = it->second.get();
        return *current_;
    }

    // An unset colour paints black, as Qt's painter does.
    void colour(const QColor &given)
    {
        const QColor c = given.isValid() ? given : QColor(Qt::black);
        if (colour_ && *colour_ == c) return;
        colour_ = c;
        if (c.alpha() == 255)
            cairo_set_source_rgb(cr_.get(), c.redF(), c.greenF(), c.blueF());
        else
            cairo_set_source_rgba(cr_.get(), c.redF(), c.greenF(), c.blueF(), c.alphaF());
    }

    // Glyphs wait in `pending_` while the font and colour stay the same.
    void queue(cairo_scaled_font_t *font, const QColor &c, const std::vector<cairo_glyph_t> &glyphs, double x,
               double y)
    {
        if (font != pendingFont_ || !colour_ || *colour_ != (c.isValid() ? c : QColor(Qt::black))) {
            flush();
            pendingFont_ = font;
            colour(c);
        }
        for (const cairo_glyph_t &g : glyphs)
            pending_.push_back({g.index, g.x + x, g.y + y});
    }

    void flush()
    {
        if (pending_.empty()) return;
        cairo_t *cr = cr_.get();
        if (pendingFont_ != fontSet_) {
            cairo_set_scaled_font(cr, pendingFont_);
            fontSet_ = pendingFont_;
        }
        cairo_show_glyphs(cr, pending_.data(), static_cast<int>(pending_.size()));
        pending_.clear();
    }

    // After cairo_restore (or a group's end) the font and colour are those of before: set them again when
    // next needed.
    void restore()
    {
        cairo_restore(cr_.get());
        fontSet_ = nullptr;
        colour_.reset();
    }

    void text(const PageItem &i)
    {
        if (i.text.isEmpty()) return;
        cairo_t *cr = cr_.get();
        PdfFont &f = font(i.font);
        if (const cairo_status_t st = f.status(); st != CAIRO_STATUS_SUCCESS) {
            // A text that cannot be drawn fails the file rather than vanish from it.
            failure_ = st;
            return;
        }
        const QRectF r = QRectF(i.rect.topLeft() * kPointsPerMm, i.rect.size() * kPointsPerMm);
        const bool multiline = i.text.contains(QLatin1Char('\n'));
        const QStringList lines = multiline ? i.text.split(QLatin1Char('\n')) : QStringList{i.text};
        // A text wider than its box is cut at the box's sides, as a component that does not stretch. Its
        // whole text stays in the file, where a reader's search finds it: drawn into a group first and the
        // group painted through the clip, since cairo leaves out the glyphs that lie far outside a clip it is
        // given.
        double widest = 0;
        for (const QString &line : lines)
            widest = std::max(widest, f.shape(line).width);
        const bool cut = widest > r.width() + 0.01 * kPointsPerMm;
        if (cut) {
            flush();
            cairo_push_group(cr);
        }
        double baseline = r.top() + f.ascent();
        for (const QString &line : lines) {
            const Shaped &shaped = f.shape(line);
            const double x = i.align == Align::Left     ? r.left()
                             : i.align == Align::Center ? r.left() + (r.width() - shaped.width) / 2
                                                        : r.right() - shaped.width;
            for (const Run &run : shaped.runs)
                queue(run.font, i.font.color, run.glyphs, x, baseline);
            if (i.font.underline) {
                flush();
                cairo_set_line_width(cr, i.font.pointSize / 16);
                cairo_move_to(cr, x, baseline + i.font.pointSize / 8);
                cairo_rel_line_to(cr, shaped.width, 0);
                cairo_stroke(cr);
            }
            baseline += f.lineHeight();
        }
        if (cut) {
            flush();
            cairo_pop_group_to_source(cr);
            cairo_save(cr);
            cairo_rectangle(cr, r.left(), r.top() - r.height(), r.width(), 3 * r.height());
            cairo_clip(cr);
            cairo_paint(cr);
            restore();
        }
    }

    void image(const PageItem &i)
    {
        if (i.image.isNull()) return;
        const qint64 key = i.image.cacheKey();
        auto it = images_.find(key);
        if (it == images_.end()) {
            // One surface per picture, written once however many pages show it (and losslessly). A picture
            // finer than 300 dpi in its box is scaled to that first: cairo takes no side over 32,767 pixels,
            // and a finer one only makes the file larger.
            const QSize box(std::max(1, qCeil(i.rect.width() / 25.4 * 300)),
                            std::max(1, qCeil(i.rect.height() / 25.4 * 300)));
            const QSize keep(std::min(i.image.width(), box.width()),
                             std::min(i.image.height(), box.height()));
            const QImage argb = (keep == i.image.size()
                                     ? i.image
                                     : i.image.scaled(keep, Qt::IgnoreAspectRatio, Qt::SmoothTransformation))
                                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            SurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, argb.width(), argb.height()));
            unsigned char *data = cairo_image_surface_get_data(s.get());
            if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS || !data || argb.isNull()) {
                failure_ = argb.isNull() ? CAIRO_STATUS_NO_MEMORY : cairo_surface_status(s.get());
                if (failure_ == CAIRO_STATUS_SUCCESS) failure_ = CAIRO_STATUS_NULL_POINTER;
                return;
            }
            cairo_surface_flush(s.get());
            const int stride = cairo_image_surface_get_stride(s.get());
            for (int y = 0; y < argb.height(); ++y)
                std::memcpy(data + y * stride, argb.constScanLine(y), static_cast<size_t>(argb.width()) * 4);
            cairo_surface_mark_dirty(s.get());
            it = images_.emplace(key, std::move(s)).first;
        }
        cairo_t *cr = cr_.get();
        const int width = cairo_image_surface_get_width(it->second.get()),
                  height = cairo_image_surface_get_height(it->second.get());
        cairo_save(cr);
        cairo_translate(cr, i.rect.x() * kPointsPerMm, i.rect.y() * kPointsPerMm);
        cairo_scale(cr, i.rect.width() * kPointsPerMm / width, i.rect.height() * kPointsPerMm / height);
        cairo_set_source_surface(cr, it->second.get(), 0, 0);
        cairo_paint(cr);
        restore();
    }

    ContextPtr cr_;
    OptionsPtr options_;
    std::vector<std::pair<FontKey, std::unique_ptr<PdfFont>>> fonts_;
    PdfFont *current_ = nullptr;
    FontKey currentKey_;
    std::optional<QColor> colour_;           // the source colour set on cairo, when known
    cairo_scaled_font_t *fontSet_ = nullptr; // the font set on cairo
    cairo_scaled_font_t *pendingFont_ = nullptr;
    std::vector<cairo_glyph_t> pending_;
    std::unordered_map<qint64, SurfacePtr> images_;
    cairo_status_t failure_ = CAIRO_STATUS_SUCCESS; // what made a picture or a text impossible
};

// The file under cairo's many small writes: gathered here, written in large blocks.
struct Output {
    QFile file;
    QByteArray buffer;
    QString error; // why a write failed

    bool flush()
    {
        // A short write is no error yet: the next one says why (a full disk).
        for (qsizetype done = 0; error.isEmpty() && done < buffer.size();) {
            const qint64 n = file.write(buffer.constData() + done, buffer.size() - done);
            if (n <= 0) error = file.errorString();
            done += std::max<qint64>(n, 0);
        }
        buffer.clear();
        return error.isEmpty();
    }
};

cairo_status_t writeTo(void *closure, const unsigned char *data, unsigned int length)
{
    auto *out = static_cast<Output *>(closure);
    out->buffer.append(reinterpret_cast<const char *>(data), length);
    if (out->buffer.size() >= 256 * 1024 && !out->flush()) return CAIRO_STATUS_WRITE_ERROR;
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

struct PdfFile::State {
    Output out;
    QString shownName;
    SurfacePtr surface;
    std::unique_ptr<PdfPainter> painter;
    bool failed = false;

    [[noreturn]] void fail(cairo_status_t status = CAIRO_STATUS_WRITE_ERROR)
    {
        failed = true;
        // A failed write says why through the file; anything else through cairo.
        const QString cause = status != CAIRO_STATUS_WRITE_ERROR && status != CAIRO_STATUS_SUCCESS
                                  ? QString::fromUtf8(cairo_status_to_string(status))
                              : out.error.isEmpty() ? out.file.errorString()
                                                    : out.error;
        throw std::runtime_error(QStringLiteral("Não é possível gravar o arquivo %1: %2.")
                                     .arg(shownName.isEmpty() ? out.file.fileName() : shownName, cause)
                                     .toStdString());
    }
};

PdfFile::PdfFile(const QString &fileName, const QString &shownName) : s_(std::make_unique<State>())
{
    s_->out.file.setFileName(fileName);
    s_->shownName = shownName;
}

bool PdfFile::begin(const QSizeF &pageSizeMm, const QString &title, int)
{
    if (!s_->out.file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) s_->fail();
    s_->surface.reset(cairo_pdf_surface_create_for_stream(
        writeTo, &s_->out, pageSizeMm.width() * kPointsPerMm, pageSizeMm.height() * kPointsPerMm));
    if (cairo_status_t st = cairo_surface_status(s_->surface.get()); st != CAIRO_STATUS_SUCCESS) s_->fail(st);
    cairo_pdf_surface_set_metadata(s_->surface.get(), CAIRO_PDF_METADATA_TITLE, title.toUtf8().constData());
    cairo_pdf_surface_set_metadata(s_->surface.get(), CAIRO_PDF_METADATA_CREATOR,
                                   "PesagemConferenciaCarcaca");
    s_->painter = std::make_unique<PdfPainter>(s_->surface.get());
    return true;
}

PdfFile::~PdfFile() = default;

void PdfFile::addPage(const Page &page)
{
    if (s_->failed || !s_->painter) return;
    s_->painter->page(page);
    if (cairo_status_t st = s_->painter->status(); st != CAIRO_STATUS_SUCCESS) s_->fail(st);
}

void PdfFile::finish(const std::vector<OutlineNode> &outline)
{
    if (s_->failed || !s_->surface) return;
    // Bookmarks: one per outermost group, at its first line.
    for (const OutlineNode &node : outline) {
        if (node.caption.isEmpty()) continue;
        // Whole points: cairo reads these numbers by the process's locale (a decimal point is no
        // separator in Portuguese).
        const QByteArray target = QStringLiteral("page=%1 pos=[0 %2]")
                                      .arg(node.page + 1)
                                      .arg(qRound(node.topMm * kPointsPerMm))
                                      .toUtf8();
        cairo_pdf_surface_add_outline(s_->surface.get(), CAIRO_PDF_OUTLINE_ROOT,
                                      node.caption.toUtf8().constData(), target.constData(),
                                      cairo_pdf_outline_flags_t(0));
    }
    s_->painter.reset();
    cairo_surface_finish(s_->surface.get());
    if (cairo_status_t st = cairo_surface_status(s_->surface.get()); st != CAIRO_STATUS_SUCCESS) s_->fail(st);
    s_->surface.reset();
    if (!s_->out.flush()) s_->fail();
    s_->out.file.close();
    if (s_->out.file.error() != QFileDevice::NoError) s_->fail();
}

void writePdf(const Document &document, const QString &fileName, const QString &title,
              const QString &shownName)
{
    PdfFile pdf(fileName, shownName);
    printTo(document, pdf, title);
}

void writePdf(Generator &generator, const QString &fileName, const QString &title, const QString &shownName,
              const std::function<void(int)> &progress)
{
    PdfFile pdf(fileName, shownName);
    printTo(generator, pdf, title, progress);
}

} // namespace rw
