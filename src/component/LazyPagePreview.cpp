/*
 * Shows a document as a column of page widgets whose pictures are made when they are painted.
 * setDocument() builds and sizes the widgets; painting one asks picture() for an image at its
 * width, which calls the page source unless the cache has it. When a resize changes the page
 * width, the pictures are made anew as pages are next painted.
 */
#include "component/LazyPagePreview.h"

#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtDebug>

namespace {
constexpr int kGap = 16;

class PageWidget : public QWidget {
public:
    PageWidget(LazyPagePreview *preview, int page) : m_preview(preview), m_page(page)
    {
        setObjectName(QStringLiteral("previewPage"));
        // Qt does not clear the background under this attribute, so both branches of paintEvent()
        // must fill the whole rectangle.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QImage image = m_preview->picture(m_page, width());
        if (image.isNull())
            p.fillRect(rect(), Qt::white);
        else
            p.drawImage(rect(), image);
        p.setPen(QColor(0xcb, 0xd5, 0xe1));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    LazyPagePreview *m_preview;
    int m_page;
};
} // namespace

LazyPagePreview::LazyPagePreview(QWidget *parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("QScrollArea { background: #e2e8f0; }"));
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("previewPages"));
    holder->setStyleSheet(QStringLiteral("QWidget#previewPages { background: #e2e8f0; }"));
    m_column = new QVBoxLayout(holder);
    m_column->setContentsMargins(kGap, kGap, kGap, kGap);
    m_column->setSpacing(kGap);
    setWidget(holder);
}

void LazyPagePreview::setDocument(int count, qreal aspect, PageSource source)
{
    m_source = std::move(source);
    m_count = count;
    // Width over height; layoutPages() divides by it, so zero and negative values are replaced.
    m_aspect = aspect > 0 ? aspect : 1.0;
    m_drawn = 0;
    // The cache key is the page number alone, so pictures of the previous document would otherwise
    // be shown for the new one.
    m_cache.clear();
    qDeleteAll(m_pages);
    m_pages.clear();
    // Deleting the pages took their layout items along; this clears what remains, such as the
    // earlier stretch.
    while (QLayoutItem *item = m_column->takeAt(0))
        delete item;
    for (int i = 0; i < count; ++i) {
        auto *page = new PageWidget(this, i);
        m_pages << page;
        m_column->addWidget(page, 0, Qt::AlignHCenter);
    }
    m_column->addStretch();
    layoutPages();
    verticalScrollBar()->setValue(0);
}

QImage LazyPagePreview::picture(int page, int width)
{
    const int key = page;
    // One picture is kept per page: a different width misses here and replaces it below.
    if (QImage *cached = m_cache.object(key); cached && cached->width() == width)
        return *cached;
    if (!m_source)
        return {};
    QImage image;
    try {
        image = m_source(page, width);
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("Preview page %1 could not be drawn: ").arg(page + 1)
                                    + QString::fromUtf8(e.what());
    }
    ++m_drawn;
    // The cache owns this copy. A failed page stores a null image, painted white; its width of 0
    // matches no page, so the next paint asks the source again.
    m_cache.insert(key, new QImage(image));
    return image;
}

void LazyPagePreview::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    layoutPages();
}

void LazyPagePreview::layoutPages()
{
    // Pages fit the width up to a sharp-enough size; a narrow pane shows them
    // smaller rather than hiding their right edge.
    const int width = qBound(160, viewport()->width() - 2 * kGap, 900);
    // A viewport 632 wide gives pages 600 wide, and 800 high at an aspect of 0.75.
    const int height = qRound(width / m_aspect);
    for (QWidget *page : std::as_const(m_pages))
        page->setFixedSize(width, height);
}
