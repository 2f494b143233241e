#include "FormDataViews.h"

#include "FormDataStatements.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/DbfTable.h"
#include "platform/os/PathResolver.h"
#include "platform/os/SafeFile.h"
#include "shell/Colours.h"

#include "platform/os/NumberText.h"
#include "shell/DateProcedures.h"
#include "shell/NumberProcedures.h"
#include "shell/Seams.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QFontMetricsF>
#include <QGraphicsItemGroup>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QLegend>
#include <QLineSeries>
#include <QLinearGradient>
#include <QPieSeries>
#include <QPieSlice>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

QFont columnFont(const InputColumn &c, QFont f)
{
    if (!c.fontName.isEmpty())
        f.setFamily(c.fontName);
    if (c.fontSize > 0)
        f.setPointSize(c.fontSize);
    if (c.styleSet) {
        f.setBold(c.fontStyle & FontStyle::Bold);
        f.setItalic(c.fontStyle & FontStyle::Italic);
    }
    return f;
}

const QColor PointGreen(0, 128, 0);

// The typed text as the field's value; a text the field cannot take gives
// the platform's message and no value. An empty text empties the field.
QVariant fieldValue(const FieldDef &f, const QVariant &typed)
{
    if (typed.typeId() != QMetaType::QString)
        return typed;
    const QString text = typed.toString().trimmed();
    switch (f.kind()) {
    case FieldKind::SmallInt:
    case FieldKind::Integer:
    case FieldKind::Float: {
        if (text.isEmpty())
            return QVariant(QMetaType(QMetaType::Double));
        QString t = text;
        t.remove(QLatin1Char(' '));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        if (const auto n = NumberText::parse(t))
            return *n;
        Seams::showMessage(NotANumberMessage(text));
        return {};
    }
    case FieldKind::Date: {
        if (text.isEmpty())
            return QVariant(QMetaType(QMetaType::QDate));
        const QDate d = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
        if (d.isValid())
            return d;
        Seams::showMessage(NotADateMessage(text));
        return {};
    }
    case FieldKind::Logical:
        return text.startsWith(u'T', Qt::CaseInsensitive) || text.startsWith(u'Y', Qt::CaseInsensitive) ||
               text.startsWith(u'Д', Qt::CaseInsensitive);
    default:
        return typed;
    }
}

} // namespace

QWidget *InputCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *edit = new QLineEdit(parent);
    edit->setFrame(false);
    return edit;
}

void InputCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant v = index.data(Qt::EditRole);
    QString text;
    if (v.typeId() == QMetaType::Double)
        text = NumberText::format(v.toDouble());
    else if (v.typeId() == QMetaType::QDate)
        text = v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    else
        text = v.toString();
    auto *edit = static_cast<QLineEdit *>(editor);
    // A text field's cell takes no more than the field holds.
    const int length = index.data(DatasetModel::MaxLengthRole).toInt();
    edit->setMaxLength(length > 0 ? length : 32767);
    edit->setText(text);
}

void InputCellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    model->setData(index, static_cast<QLineEdit *>(editor)->text(), Qt::EditRole);
}

bool InputCellDelegate::eventFilter(QObject *object, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        const int key = ke->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            auto *editor = static_cast<QWidget *>(object);
            QWidget *view = editor->parentWidget() ? editor->parentWidget()->parentWidget() : nullptr;
            emit commitData(editor);
            emit closeEditor(editor, NoHint);
            if (auto *v = qobject_cast<QAbstractItemView *>(view)) {
                QKeyEvent move(QEvent::KeyPress, key, ke->modifiers());
                QCoreApplication::sendEvent(v, &move);
            }
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

InputTableModel::InputTableModel(InputTable &table, QObject *parent)
    : QAbstractTableModel(parent), t(table), m_source(new DatasetModel(nullptr, this))
{
    connect(m_source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(m_source, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    connect(m_source, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &a, const QModelIndex &b) {
        if (columnCount() > 0)
            emit dataChanged(index(a.row(), 0), index(b.row(), columnCount() - 1));
    });
}

InputTableModel::~InputTableModel() = default;

Dataset *InputTableModel::shown() const
{
    return t.bound && t.sourceActive && t.isOpen() ? t.table.get() : nullptr;
}

void InputTableModel::sync(const QFont &cellFont)
{
    Dataset *ds = shown();
    const bool columnsChanged = [&] {
        if (m_columns.size() != t.columns.size())
            return true;
        for (int i = 0; i < m_columns.size(); ++i) {
            const InputColumn &a = m_columns[i], &b = t.columns[i];
            if (a.field != b.field || a.title != b.title || a.format != b.format || a.separator != b.separator ||
                a.fontName != b.fontName || a.fontSize != b.fontSize || a.fontStyle != b.fontStyle)
                return true;
        }
        return false;
    }();
    if (ds == m_dataset && !columnsChanged && cellFont == m_cellFont)
        return;
    beginResetModel();
    m_columns = t.columns;
    m_cellFont = cellFont;
    if (ds != m_dataset) {
        m_newRow = false;
        m_dataset = ds;
        const QSignalBlocker block(m_source);
        m_source->setDataset(ds);
    }
    endResetModel();
}

void InputTableModel::reload()
{
    beginResetModel();
    m_newRow = false;
    {
        const QSignalBlocker block(m_source);
        m_dataset = shown();
        m_source->setDataset(m_dataset);
        m_source->reload();
    }
    endResetModel();
}

int InputTableModel::tableRows() const { return m_dataset ? m_source->rowCount() : 0; }

void InputTableModel::offerNewRow()
{
    if (m_newRow || !m_dataset)
        return;
    const int row = tableRows();
    beginInsertRows({}, row, row);
    m_newRow = true;
    endInsertRows();
}

void InputTableModel::dropNewRow()
{
    if (!m_newRow)
        return;
    const int row = tableRows();
    beginRemoveRows({}, row, row);
    m_newRow = false;
    endRemoveRows();
}

int InputTableModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_dataset)
        return 0;
    return tableRows() + (m_newRow ? 1 : 0);
}

int InputTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

int InputTableModel::sourceColumn(int column) const
{
    if (column < 0 || column >= m_columns.size() || m_columns[column].separator)
        return -1;
    return m_source->columnOfField(m_columns[column].field);
}

QVariant InputTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_dataset)
        return {};
    const InputColumn &c = m_columns[index.column()];
    if (c.separator) {
        if (role == Qt::BackgroundRole)
            return QColor(Qt::black);
        return {};
    }
    if (role == Qt::FontRole)
        return columnFont(c, m_cellFont);
    const int sc = sourceColumn(index.column());
    if (sc < 0 || index.row() >= tableRows())
        return {};
    const QModelIndex si = m_source->index(index.row(), sc);
    if (role == Qt::DisplayRole && !c.format.isEmpty()) {
        const int f = m_source->fieldOfColumn(sc);
        if (f >= 0 && m_dataset->field(f).kind() == FieldKind::Float) {
            const QVariant v = m_source->data(si, Qt::EditRole);
            if (v.isNull())
                return QString();
            return FormDataStatements::formatDisplay(c.format, v.toDouble());
        }
    }
    return m_source->data(si, role);
}

QVariant InputTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return role == Qt::DisplayRole ? QVariant() : QAbstractTableModel::headerData(section, orientation, role);
    if (section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns[section].title;
    if (role == Qt::BackgroundRole && m_columns[section].separator)
        return QColor(Qt::black);
    return {};
}

Qt::ItemFlags InputTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    const int sc = sourceColumn(index.column());
    if (!index.isValid() || sc < 0 || t.readOnly || !t.editing || m_dataset->isReadOnly())
        return f;
    if (index.row() >= tableRows() || (m_source->flags(m_source->index(index.row(), sc)) & Qt::ItemIsEditable))
        f |= Qt::ItemIsEditable;
    return f;
}

bool InputTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const int sc = sourceColumn(index.column());
    if (index.row() < tableRows()) {
        const QVariant stored = fieldValue(m_dataset->field(m_source->fieldOfColumn(sc)), value);
        return stored.isValid() && m_source->setData(m_source->index(index.row(), sc), stored, role);
    }
    // The offered row becomes a record of the table with its first value.
    if (!t.autoAppend)
        return false;
    Dataset *ds = m_dataset;
    const int field = m_source->fieldOfColumn(sc);
    const QVariant stored = fieldValue(ds->field(field), value);
    if (!stored.isValid())
        return false;
    if (!ds->append())
        return false;
    if (!ds->setValue(field, stored) || !ds->post()) {
        ds->cancel();
        return false;
    }
    reload();
    return true;
}

namespace FormCharts {

namespace {

QChartView *createView(QWidget *parent, QChart *chart,
                       QChartView *(*make)(QChart *, QWidget *) = [](QChart *c, QWidget *p) { return new QChartView(c, p); })
{
    chart->setTitle(QString());
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(4, 4, 4, 4));
    // The background reaches the edges, so a printed picture has no grey rim.
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    QChartView *view = make(chart, parent);
    view->scene()->setSceneRect(chart->geometry());
    view->setRenderHint(QPainter::Antialiasing);
    view->setFocusPolicy(Qt::NoFocus);
    view->setFrameShape(QFrame::NoFrame);
    view->hide();
    view->lower();
    return view;
}

void paintBackground(QChart *chart, const ChartBackground &b)
{
    if (b.gradient) {
        QLinearGradient g(0, 0, 0, 1);
        g.setCoordinateMode(QGradient::ObjectBoundingMode);
        g.setColorAt(0, ColorFromValue(b.startColour));
        g.setColorAt(1, ColorFromValue(b.endColour));
        chart->setBackgroundBrush(g);
    } else {
        chart->setBackgroundBrush(Qt::white);
    }
}

// The pie has no legend, yet Qt Charts makes a legend marker for every
// slice a charted series gains, each with a text document of its own (tens
// of kilobytes a slice, built and torn down with every chart). The slices
// are appended with the series' own signals held back (among them the
// count change the legend makes its markers from), and the pie is then
// told of the new slices itself.
void appendWithoutLegend(QPieSeries *series, const QList<QPieSlice *> &slices)
{
    {
        const QSignalBlocker quiet(series);
        series->append(slices);
    }
    QMetaObject::invokeMethod(series, "added", Qt::DirectConnection, Q_ARG(QList<QPieSlice *>, slices));
}

class PieChartView : public QChartView
{
public:
    using QChartView::QChartView;

protected:
    // Without a rectangle of its own the scene measures all its items,
    // thousands with a slice each, whenever they change.
    void resizeEvent(QResizeEvent *event) override
    {
        QChartView::resizeEvent(event);
        scene()->setSceneRect(chart()->geometry());
    }
};

// Qt Charts finds the slice behind each change by a search through the
// connections of every slice: changing many slices one by one on a drawn
// chart takes the square of their number. The slices change quietly, and
// the pie is laid out again once.
template <typename Change>
void changeSlices(QPieSeries *series, Change change)
{
    bool changed = false;
    for (QPieSlice *slice : series->slices()) {
        const QSignalBlocker quiet(slice);
        changed |= change(slice);
    }
    if (changed && series->chart()) {
        const qreal size = series->pieSize();
        series->setPieSize(size / 2);
        series->setPieSize(size);
    }
}

// Where Qt Charts puts the label of a slice drawn outside the pie: from
// the rim along the slice's middle, then level to the side the slice
// faces, the text standing on that line.
QRectF labelRect(const QPieSlice *slice, QPointF centre, qreal radius, QSizeF size)
{
    constexpr qreal RimGap = 5;
    const qreal middle = slice->startAngle() + slice->angleSpan() / 2;
    const auto along = [](qreal angle, qreal length) {
        const qreal a = qDegreesToRadians(angle);
        return QPointF(std::sin(a) * length, -std::cos(a) * length);
    };
    if (slice->isExploded())
        centre += along(middle, radius * slice->explodeDistanceFactor());
    qreal arm = std::fmod(middle, 360.0);
    if (arm < 0)
        arm += 360;
    // Qt Charts turns an arm that would point straight down a little aside.
    if (arm > 170 && arm < 180)
        arm = 170;
    else if (arm > 180 && arm < 190)
        arm = 190;
    const QPointF elbow = centre + along(middle, radius + RimGap) + along(arm, radius * slice->labelArmLengthFactor());
    const QPointF bottomLeft = arm < 180 ? elbow : elbow - QPointF(size.width(), 0);
    return QRectF(bottomLeft - QPointF(0, size.height()), size);
}

// A slice's mark shows its label where the label has room: whole inside
// the plot and clear of the labels of bigger slices. Thousands of slices
// cannot all be labelled legibly; a slice whose label does not fit shows
// it when the mouse rests on it.
void placeLabels(QChart *chart)
{
    auto *series = static_cast<QPieSeries *>(chart->series().value(0));
    if (!series)
        return;
    const QList<QPieSlice *> slices = series->slices();
    const QRectF plot = chart->plotArea();
    QList<bool> shown(slices.size(), false);
    if (plot.width() > 0 && plot.height() > 0) {
        const QPointF centre(plot.left() + plot.width() * series->horizontalPosition(),
                             plot.top() + plot.height() * series->verticalPosition());
        const qreal radius = std::min(plot.width(), plot.height()) / 2 * series->pieSize();
        QList<int> order(slices.size());
        for (int i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return slices[a]->value() > slices[b]->value(); });
        constexpr qreal Margin = 2;
        QList<QRectF> taken;
        const auto clear = [&](const QRectF &r) {
            const QRectF room = r.adjusted(-1, -1, 1, 1);
            return std::none_of(taken.cbegin(), taken.cend(), [&](const QRectF &t) { return t.intersects(room); });
        };
        QFont font;
        std::optional<QFontMetricsF> metrics;
        for (int i : order) {
            const QPieSlice *s = slices[i];
            if (!metrics || s->labelFont() != font) {
                font = s->labelFont();
                metrics.emplace(font);
            }
            const qreal height = metrics->height() + 2 * Margin;
            // Where a bigger slice's label already stands, the label's
            // start has no room: the text need not be measured.
            if (!clear(labelRect(s, centre, radius, QSizeF(1, height))))
                continue;
            QRectF r = labelRect(s, centre, radius, QSizeF(metrics->horizontalAdvance(s->label()) + 2 * Margin, height));
            // A label cut short at the plot's edge would not tell its slice.
            if (!plot.adjusted(3, 3, -3, -3).contains(r) || !clear(r))
                continue;
            taken << r;
            shown[i] = true;
        }
    }
    int i = 0;
    changeSlices(series, [&](QPieSlice *slice) {
        const bool show = shown[i++];
        if (slice->isLabelVisible() == show)
            return false;
        slice->setLabelVisible(show);
        return true;
    });
}

} // namespace

QChartView *createPie(QWidget *parent)
{
    auto *chart = new QChart;
    auto *series = new QPieSeries;
    // Charted while empty, the series gives the legend no markers.
    chart->addSeries(series);
    // The slices carry their labels on their marks; a legend beside them
    // would take the room the labels need.
    chart->legend()->hide();
    chart->legend()->detachFromChart();
    QObject::connect(chart, &QChart::plotAreaChanged, chart, [chart] { placeLabels(chart); });
    QObject::connect(series, &QPieSeries::hovered, chart, [](QPieSlice *slice, bool on) {
        if (on && !slice->isLabelVisible())
            QToolTip::showText(QCursor::pos(), slice->label());
        else
            QToolTip::hideText();
    });
    QChartView *view = createView(parent, chart, [](QChart *c, QWidget *p) -> QChartView * { return new PieChartView(c, p); });
    // Every slice item is drawn whenever the chart is: an index of where
    // the thousands of them stand (built and kept in step as the pie is
    // laid out) would only cost its memory and its upkeep.
    view->scene()->setItemIndexMethod(QGraphicsScene::NoIndex);
    return view;
}

QChartView *createLine(QWidget *parent)
{
    auto *chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignRight);
    return createView(parent, chart);
}

void syncPie(QChartView *view, const PieChart &p)
{
    QChart *chart = view->chart();
    auto *series = static_cast<QPieSeries *>(chart->series().value(0));
    double total = 0;
    for (const auto &s : p.slices)
        total += std::max(0.0, s.value);
    QList<PieChart::Slice> shown;
    double other = 0;
    for (const auto &s : p.slices) {
        if (p.otherOn && total > 0 && s.value / total * 100 < p.otherPercent)
            other += s.value;
        else
            shown << s;
    }
    if (other > 0)
        shown.append({p.otherLabel, other});
    int biggest = -1;
    for (int i = 0; i < shown.size(); ++i)
        if (biggest < 0 || shown[i].value > shown[biggest].value)
            biggest = i;
    const qreal explode = p.explode / 100.0;
    for (int i = 0; i < shown.size(); ++i) {
        if (p.percentInLabel && total > 0)
            shown[i].label += QStringLiteral(" %1%").arg(QString::number(shown[i].value / total * 100, 'f', 0));
        shown[i].value = std::max(0.0, shown[i].value);
    }
    const auto exploded = [&](int i) { return i == biggest && p.explode > 0; };

    // The window syncs after every statement: the slices are built again
    // only when what they show has changed.
    const QList<QPieSlice *> current = series->slices();
    bool same = current.size() == shown.size();
    for (int i = 0; same && i < shown.size(); ++i) {
        const QPieSlice *s = current[i];
        same = s->label() == shown[i].label && s->value() == shown[i].value && s->isExploded() == exploded(i)
               && (!exploded(i) || s->explodeDistanceFactor() == explode);
    }
    if (!same) {
        // The old slices go with the pie's items at once; charted again
        // while empty, the series gives the legend no markers.
        chart->removeSeries(series);
        series->clear();
        chart->addSeries(series);
        constexpr double ThinSlice = 1.5; // degrees
        constexpr int MaxSmoothedThinSlices = 200;
        double shownTotal = 0;
        for (const auto &s : shown)
            shownTotal += s.value;
        int thin = 0;
        QList<QPieSlice *> slices;
        slices.reserve(shown.size());
        for (int i = 0; i < shown.size(); ++i) {
            auto *slice = new QPieSlice(shown[i].label, shown[i].value);
            slice->setLabelArmLengthFactor(0.08);
            // The rim of a slice narrower than its border would be all
            // border: many thin slices would paint the pie white.
            if (shownTotal > 0 && shown[i].value / shownTotal * 360 < ThinSlice) {
                slice->setPen(Qt::NoPen);
                ++thin;
            }
            if (exploded(i)) {
                slice->setExploded(true);
                slice->setExplodeDistanceFactor(explode);
            }
            slices << slice;
        }
        // Unsmoothed, neighbouring slices leave specks of background
        // between them; a border in the slice's own colour closes them.
        // The colour is the theme's, given once the pie has room for its
        // slices: the border follows it, before the pie draws the slice.
        if (thin > MaxSmoothedThinSlices)
            for (QPieSlice *slice : std::as_const(slices))
                if (slice->pen().style() == Qt::NoPen)
                    QObject::connect(slice, &QPieSlice::brushChanged, slice, [slice] {
                        const QSignalBlocker quiet(slice);
                        slice->setPen(QPen(slice->brush().color(), 0));
                    });
        appendWithoutLegend(series, slices);
        // Smoothing the edges of hundreds of thin slices, each reaching from
        // the centre to the rim, takes a tenth of a second every time the
        // chart is painted, and their neighbours' edges do not show.
        view->setRenderHint(QPainter::Antialiasing, thin <= MaxSmoothedThinSlices);
    }
    series->setPieSize(std::clamp(0.6 * p.zoom / 100.0, 0.1, 1.0));
    series->setPieStartAngle(p.rotation);
    series->setPieEndAngle(p.rotation + 360);
    paintBackground(chart, p.background);
    placeLabels(chart);
}

void syncLine(QChartView *view, const LineChart &c)
{
    QChart *chart = view->chart();
    // The series are few and small: build them again.
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes())
        chart->removeAxis(axis);
    for (const LineSeries &s : c.series) {
        auto *line = new QLineSeries;
        line->setName(s.title);
        line->append(s.points);
        const QColor colour = s.colourSet ? ColorFromValue(s.colour) : PointGreen;
        QPen pen(colour);
        pen.setWidth(2);
        line->setPen(pen);
        line->setPointsVisible(s.marks);
        line->setPointLabelsVisible(s.marks);
        line->setPointLabelsFormat(QStringLiteral("@yPoint"));
        line->setPointLabelsClipping(false);
        chart->addSeries(line);
    }
    if (!c.series.isEmpty()) {
        chart->createDefaultAxes();
        if (!chart->axes(Qt::Vertical).isEmpty())
            chart->axes(Qt::Vertical).first()->setTitleText(c.verticalTitle);
        if (!chart->axes(Qt::Horizontal).isEmpty())
            chart->axes(Qt::Horizontal).first()->setTitleText(c.horizontalTitle);
    }
    const Qt::Alignment legend[] = {Qt::AlignRight, Qt::AlignLeft, Qt::AlignTop, Qt::AlignBottom};
    chart->legend()->setAlignment(legend[std::clamp(c.legend, 0, 3)]);
    paintBackground(chart, c.background);
}

bool savePicture(QChartView *view, bool transparent, const QString &file)
{
    QChart *chart = view->chart();
    const QBrush brush = chart->backgroundBrush();
    if (transparent)
        chart->setBackgroundBrush(Qt::white);
    const QImage image = view->grab().toImage();
    if (transparent)
        chart->setBackgroundBrush(brush);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "BMP"))
        return false;
    return SafeFile::writeAtomic(PathResolver::resolve(file), bytes);
}

} // namespace FormCharts
