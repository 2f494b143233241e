/*
 * Spells a money amount by cutting its decimal text into groups of three characters and looking up
 * a word for each digit. SumInWords first loads the word lists of one language, then checks the
 * amount and splits it into rubles and kopecks, and spells the groups from the most significant
 * down, kopecks last. PluralForm chooses which of three name forms follows a group. Wrapping comes
 * at the end, on the finished text. A word missing from the vocabulary leaves a gap in the text,
 * while a negative or too large amount throws ProcedureError.
 */
#include "SumInWords.h"

#include "ProcedureError.h"
#include "TextProcedures.h"
#include "platform/os/NumberText.h"

#include <QStringList>
#include <cmath>
#include <limits>

QString sumVocabularyFile() { return QStringLiteral("Sum_Prop.sdc"); }

// Looks at the last two characters only: "021" gives 1, "003" gives 2, "005" gives 3. A 1 in the
// tens place wins over the last digit, so "012" gives 3 and not 2. Short groups are padded with
// blanks, so an empty one gives 3.
int PluralForm(const QString &group)
{
    const QString g = group.right(3).rightJustified(3, u' ');
    if (g.at(1) == u'1')
        return 3;
    const QChar last = g.at(2);
    if (last == u'1')
        return 1;
    if (last == u'2' || last == u'3' || last == u'4')
        return 2;
    return 3;
}

namespace {

// The entries of one section: from its header to the next "#", cut at ";".
// A section that is not in the file gives empty words.
QStringList section(const QString &text, const QString &language, const QString &name, int count)
{
    QStringList words;
    const QString header = language + name;
    const qsizetype at = text.indexOf(header);
    QString body;
    if (at >= 0) {
        const qsizetype start = at + header.size();
        const qsizetype end = text.indexOf(u'#', start);
        body = text.mid(start, end < 0 ? -1 : end - start);
    }
    qsizetype pos = 0;
    // The list gets exactly count entries, so a word's position always matches its digit. When the
    // semicolons run out, pos stays put and the remaining entries are empty.
    for (int k = 0; k < count; ++k) {
        const qsizetype semi = body.indexOf(u';', pos);
        if (at < 0 || semi < 0) {
            words << QString();
            continue;
        }
        words << TrimText(body.mid(pos, semi - pos));
        pos = semi + 1;
    }
    return words;
}

QString word(const QStringList &list, int k) // k from 1
{
    return k >= 1 && k <= list.size() ? list.at(k - 1) : QString();
}

} // namespace

QString SumInWords(int kopecksFlag, int caseMode, const QString &language, double amount, int lineWidth)
{
    const QString lang = IsBlank(language) ? QStringLiteral("РУССКИЙ") : AllTrim(language);

    const QString vocabulary = ReadTextFile(sumVocabularyFile());
    const QStringList units = section(vocabulary, lang, QStringLiteral("-ЕДИНИЦЫ"), 9);
    const QStringList thousandUnits = section(vocabulary, lang, QStringLiteral("-ТЫСЯЧИ"), 11);
    const QStringList teens = section(vocabulary, lang, QStringLiteral("-ВТОРОЙ ДЕСЯТОК"), 10);
    const QStringList tens = section(vocabulary, lang, QStringLiteral("-ДЕСЯТКИ"), 8);
    const QStringList hundreds = section(vocabulary, lang, QStringLiteral("-СОТНИ"), 9);
    const QStringList milliards = section(vocabulary, lang, QStringLiteral("-МИЛЛИАРД"), 3);
    const QStringList millions = section(vocabulary, lang, QStringLiteral("-МИЛЛИОН"), 3);
    const QStringList thousands = section(vocabulary, lang, QStringLiteral("-ТЫСЯЧА"), 3);
    const QString currencyKind = caseMode == 1 ? QStringLiteral("-ВАЛЮТА БЕЗ ПАДЕЖЕЙ") : QStringLiteral("-ВАЛЮТА С ПАДЕЖАМИ");
    const QStringList currency = section(vocabulary, lang, currencyKind + QStringLiteral(" РУБЛИ"), 3);
    const QStringList cents = section(vocabulary, lang, currencyKind + QStringLiteral(" КОПЕЙКИ"), 3);


    // A residue too small for the general text's fixed form is zero.
    if (!(std::fabs(amount) >= 0.0001))
        amount = 0;
    // Tiny negative residues, such as -0.00001, were zeroed above and do not get here.
    if (amount < 0)
        throw ProcedureError(QStringLiteral("Сумма прописью: отрицательная сумма ") + NumberText::format(amount));

    QString text = TrimText(NumberText::format(amount));
    if (text.contains(u'E'))
        throw ProcedureError(QStringLiteral("Сумма прописью: слишком большая сумма ") + text);
    const qsizetype dot = text.indexOf(u'.');
    if (dot < 0)
        text += QStringLiteral(".00");
    else if (text.size() - dot - 1 == 1)
        text += u'0';
    const qsizetype point = text.indexOf(u'.');
    QString rubles = text.left(point);
    // The fraction has at least two digits by now ("12.5" became "12.50"); digits past the second
    // are cut off, not rounded.
    QString kopecks = text.mid(point + 1, 2);
    bool ok = false;
    const qlonglong rubleValue = rubles.toLongLong(&ok);
    // The limit, 2147483647, has ten digits and so fills at most four groups, which is why no
    // scale above milliards is needed below.
    if (!ok || rubleValue > std::numeric_limits<qint32>::max())
        throw ProcedureError(QStringLiteral("Сумма прописью: слишком большая сумма ") + text);
    if (rubleValue == 0)
        rubles.clear();
    if (kopecks.toInt() == 0)
        kopecks.clear();
    // A zero amount gives an empty string, without any currency word.
    if (rubles.isEmpty() && kopecks.isEmpty())
        return QString();

    // Blanks on the left make whole groups: "1234" has remainder 1, grows to 6 characters and
    // splits into "  1" and "234".
    if (rubles.size() % 3 != 0)
        rubles = rubles.rightJustified(rubles.size() + 3 - rubles.size() % 3, u' ');
    if (!kopecks.isEmpty())
        kopecks = kopecks.rightJustified(3, u' ');
    const int groups = int(rubles.size() / 3);

    QString result;
    // Ruble groups from the most significant; place 1 is the units group.
    for (int g = 0; g <= groups; ++g) {
        const bool isKopecks = g == groups;
        const QString slot = isKopecks ? kopecks : rubles.mid(g * 3, 3);
        if (slot.isEmpty())
            continue;
        const int place = groups - g; // 0 kopecks, 1 units, 2 thousands...
        QString part;
        if (isKopecks && kopecksFlag == 1) {
            part = slot.right(2) + u' ';
        } else {
            for (int i = 0; i < 3; ++i) {
                const QChar c = slot.at(i);
                if (c == u' ' || c == u'0')
                    continue;
                const int k = c.digitValue();
                if (i == 0) {
                    part += word(hundreds, k) + u' ';
                } else if (i == 1) {
                    // Ten to nineteen is one word that uses up the units digit too, hence the
                    // break. The list starts at ten, so " 12" takes entry 3; the tens list starts
                    // at twenty, hence k - 1 below.
                    if (k == 1) {
                        const int unitsDigit = slot.at(2) == u' ' ? 0 : slot.at(2).digitValue();
                        part += word(teens, unitsDigit + 1) + u' ';
                        break;
                    }
                    part += word(tens, k - 1) + u' ';
                } else {
                    // The thousands and the kopecks take the feminine forms.
                    const bool feminine = place == 2 || isKopecks;
                    part += word(feminine ? thousandUnits : units, k) + u' ';
                }
            }
        }
        const int form = PluralForm(slot);
        if (isKopecks) {
            // The underscore ties the number to the kopeck word, because the wrapping below breaks
            // at blanks. It becomes a blank once the lines are cut.
            while (part.endsWith(u' '))
                part.chop(1);
            part += u'_' + word(cents, form) + u' ';
        } else if (place == 1) {
            // The currency word is written even for the group "000", as in 1000 rubles. A higher
            // group of zeros gets no scale word, so 1000000 does not mention thousands.
            part += word(currency, form) + u' ';
        } else if (slot != u"000") {
            const QStringList &scale = place == 2 ? thousands : place == 3 ? millions : milliards;
            part += word(scale, form) + u' ';
        }
        result += part;
    }

    if (lineWidth > 0) {
        QString broken;
        QString rest = result;
        while (!rest.isEmpty()) {
            if (rest.size() <= lineWidth) {
                broken += rest;
                break;
            }
            QString line = rest.left(lineWidth);
            // The line ends after its last blank, which counts towards the width; a word longer
            // than the width is cut inside. Either way at least one character is removed per pass,
            // so the loop ends.
            const qsizetype blank = line.lastIndexOf(u' ');
            if (blank >= 0)
                line.truncate(blank + 1);
            broken += line + QStringLiteral("\r\n");
            rest.remove(0, line.size());
        }
        result = broken;
    }
    result.replace(u'_', u' ');
    return result;
}
