#pragma once

#include <functional>

#include <QCache>
#include <QImage>
#include <QScrollArea>

class QVBoxLayout;

// A document's pages one under another, each drawn only when it first comes
// into view, so a long document shows its first page at once. Pages scrolled
// far away give their pictures back. UI thread only.
class LazyPagePreview : public QScrollArea {
    Q_OBJECT
public:
    // Draws one page as a picture of the given pixel width.
    using PageSource = std::function<QImage(int page, int width)>;

    explicit LazyPagePreview(QWidget *parent = nullptr);

    // Shows `count` pages of the given width-to-height ratio; nothing is
    // drawn until a page shows.
    void setDocument(int count, qreal aspect, PageSource source);
    int pageCount() const { return m_count; }
    // How many pages have been drawn since the document was set.
    int drawnPages() const { return m_drawn; }

    // For the page widgets: the page's picture, drawn now if need be.
    QImage picture(int page, int width);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutPages();

    QVBoxLayout *m_column = nullptr;
    QList<QWidget *> m_pages;
    PageSource m_source;
    QCache<int, QImage> m_cache{8};
    int m_count = 0;
    int m_drawn = 0;
    qreal m_aspect = 1.0;
};
