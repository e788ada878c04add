// A dictionary on a PostgreSQL server (a private cluster the test starts) against a file
// dictionary holding the same entries: every read and search must give the same rows in the
// same order; failures come as the store's errors, in Japanese, without a password.

#include "app/common/storemessages.h"
#include "app/store/dictionary/dictionary.h"
#include "app/store/server/servercare.h"
#include "app/store/server/serverdictionary.h"
#include "app/store/server/serverschema.h"

#include "platform/postgres/connection.h"
#include "platform/postgres/location.h"
#include "platform/rtf/rtf.h"
#include "platform/sqlite/likepattern.h"
#include "platform/text/cp932.h"
#include "tests/common/pgcluster.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <set>
#include <thread>

using namespace qm;
using namespace qm::store;

namespace {

using Rows = QStringList;

QString rowText(const KeywordMatch &m)
{
    return QStringLiteral("%1|%2|%3|%4").arg(m.Index, m.Heading).arg(m.Viewer).arg(m.DocumentNumber);
}

Rows lookup(DictionaryStorage &d, const QString &pattern, int limit)
{
    Rows rows;
    d.searchKeyword(*sqlite::LikePattern::compile(pattern, sqlite::LikePattern::StrayBracket::Literal), limit,
                    [&](const KeywordMatch &m) { rows.append(rowText(m)); });
    return rows;
}

Rows conditionRows(DictionaryStorage &d, const SearchCondition &c)
{
    Rows rows;
    d.searchCondition(c, 500, [&](const KeywordMatch &m) { rows.append(rowText(m)); });
    return rows;
}

Rows headingRows(DictionaryStorage &d, HeadingOrder order, bool descending)
{
    Rows rows;
    const std::unique_ptr<HeadingCursor> cursor = d.headings(order, descending);
    while (!cursor->atEnd())
        for (const HeadingRow &r : cursor->next(7))
            rows.append(QStringLiteral("%1|%2|%3|%4").arg(r.DocumentNumber).arg(r.Heading, r.ViewerType, r.RenewalDate.toString()));
    return rows;
}

// Keywords that fold together, wildcard characters as text, short and long runs.
const QStringList Pieces{QStringLiteral("abc"), QStringLiteral("ABC"), QStringLiteral("ａｂｃ"), QStringLiteral("キーワード"),
                         QStringLiteral("ｷｰﾜｰﾄﾞ"), QStringLiteral("きーわーど"), QStringLiteral("日本語"), QStringLiteral("100%"),
                         QStringLiteral("a_b"), QStringLiteral("c\\d"), QStringLiteral("[x]"), QStringLiteral("数字１２３"),
                         QStringLiteral("ab"), QStringLiteral("の"), QStringLiteral("東京都"), QStringLiteral("トウキョウ"),
                         QStringLiteral("x?y"), QStringLiteral("#7"), QStringLiteral("Zeta"), QStringLiteral("ß")};

std::vector<NewEntry> generatedEntries(int count, int seed)
{
    std::vector<NewEntry> out;
    quint32 state = quint32(seed) * 2654435761u + 1;
    const auto next = [&state](int n) {
        state = state * 1103515245u + 12345u;
        return int((state >> 16) % quint32(n));
    };
    for (int i = 0; i < count; ++i) {
        NewEntry e;
        e.entry.Viewer = quint8(QList<int>{1, 1, 2, 3, 4, 5}[next(6)]);
        e.entry.Heading = Pieces[next(Pieces.size())] + QString::number(next(50));
        const QString body = Pieces[next(Pieces.size())] + QStringLiteral(" 本文 ") + Pieces[next(Pieces.size())];
        e.entry.Document = text::cp932::encode(body).bytes;
        if (e.entry.Viewer == 2) // the visible text differs from the source: "abc" is only in the group
            e.entry.Document = "{\\rtf1\\ansi {\\b " + Pieces[next(2)].toLatin1() + "}\\par x?y Zeta}";
        e.entry.RenewalDate = i % 9 == 0 ? QDateTime() : QDateTime(QDate(2024, 1 + next(12), 1 + next(28)), QTime(next(24), 0));
        for (int k = next(4); k >= 0; --k)
            e.keywords.append(Pieces[next(Pieces.size())] + (next(3) == 0 ? QString() : Pieces[next(Pieces.size())]));
        out.push_back(std::move(e));
    }
    return out;
}

BatchSource batchesOf(const std::vector<NewEntry> &entries)
{
    return [&entries, done = false](std::vector<NewEntry> &batch, Numbering &) mutable {
        if (!done)
            batch = entries;
        done = true;
        return false;
    };
}

} // namespace

class tst_serverdictionary final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lookupGivesTheFileRows_data();
    void lookupGivesTheFileRows();
    void manyCandidatesGiveTheFileRows();
    void conditionGivesTheFileRows_data();
    void conditionGivesTheFileRows();
    void headingOrdersGiveTheFileRows();
    void entriesRoundTrip();
    void importedEntriesEqualAddedOnes();
    void editSessionCommitsOrDropsItsWrites();
    void concurrentImportsBothLand();
    void openingRefusesWhatIsNotOurs();
    void failuresAreWordedWithoutPassword_data();
    void failuresAreWordedWithoutPassword();
    void unreachableServerFailsWithinTimeout();
    void staleKeysAreFoldedAgain();
    void brokenConnectionIsToldThenMended();
    void locationsAreRead_data();
    void locationsAreRead();

private:
    void fillSameDictionaries();
    std::unique_ptr<DictionaryStorage> server(const QString &dictionary, bool create = true)
    {
        ServerOptions options;
        options.createIfMissing = create;
        return openServerDictionary(m_cluster->uri(dictionary), options);
    }

    std::unique_ptr<test::PgCluster> m_cluster;
    QTemporaryDir m_dir;
    std::unique_ptr<Dictionary> m_file;
    std::unique_ptr<DictionaryStorage> m_server;
};

void tst_serverdictionary::initTestCase()
{
    try {
        m_cluster = std::make_unique<test::PgCluster>();
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
    try {
        fillSameDictionaries();
    } catch (const sqlite::Error &e) {
        QFAIL(qPrintable(app::errorText(e)));
    }
}

void tst_serverdictionary::fillSameDictionaries()
{
    const std::vector<NewEntry> entries = generatedEntries(300, 1);
    const QString path = m_dir.filePath(QStringLiteral("same.dic"));
    Dictionary::CreateDictionary(path, {QStringLiteral("same"), {}, {}, {}});
    m_file = std::make_unique<Dictionary>(path, Dictionary::Options{false, {}, &rtf::rtfToPlainText});
    m_file->addEntriesFrom(batchesOf(entries));
    // Written without a reader of rich text, searched with one: such bodies are read when searched.
    QCOMPARE(server(QStringLiteral("同じ辞書"))->addEntriesFrom(batchesOf(entries)), qint64(entries.size()));
    ServerOptions withReader;
    withReader.richText = &rtf::rtfToPlainText;
    m_server = openServerDictionary(m_cluster->uri(QStringLiteral("同じ辞書")), withReader);
    QCOMPARE(m_server->entryNumbers(), m_file->entryNumbers());
    QCOMPARE(m_server->keywordCount(), m_file->keywordCount());
}

void tst_serverdictionary::lookupGivesTheFileRows_data()
{
    QTest::addColumn<QString>("pattern");
    for (const char *p : {"abc*", "キーワード*", "ｷｰ*", "*abc*", "*わーど", "*ド", "*本*", "?b*", "??c*", "*#*", "#7*",
                          "*[x]*", "[a-c]*", "[!a]*", "*[!0-9]", "a*", "*a*b*", "*%*", "*_*", "*\\*", "ab", "*の*",
                          "*ss*", "*zeta", "ＡＢＣ*", "*", "ト*キョ*", "[[]x*", "*ab?*", "z",
                          // Served by the server's trigram index, some with rows its matcher leaves out.
                          "*bcキ*", "*ーワー*", "*abc*ｷｰ*", "*日本語?*", "*[a]bc*", "*東京都"})
        QTest::newRow(p) << QString::fromUtf8(p);
}

void tst_serverdictionary::lookupGivesTheFileRows()
{
    QFETCH(QString, pattern);
    for (const int limit : {1000, 7}) {
        const Rows expected = lookup(*m_file, pattern, limit);
        QCOMPARE(lookup(*m_server, pattern, limit), expected);
    }
}

// A contains lookup's candidates are put in order by the program up to some thousands and by
// the server beyond: both give the file's rows, first rows and all of them.
void tst_serverdictionary::manyCandidatesGiveTheFileRows()
{
    std::vector<NewEntry> entries;
    for (int i = 0; i < 700; ++i) {
        NewEntry e;
        e.entry.Viewer = 1;
        e.entry.Heading = QStringLiteral("見出し%1").arg(i % 37);
        e.entry.Document = "x";
        for (int k = 0; k < 9; ++k) // "abc" folded from several forms, a key shared by entries
            e.keywords.append((k % 3 == 0 ? QStringLiteral("ＡＢＣ") : QStringLiteral("abc")) + QString::number((i * 7 + k) % 50));
        entries.push_back(std::move(e));
    }
    const QString path = m_dir.filePath(QStringLiteral("many.dic"));
    Dictionary::CreateDictionary(path, {QStringLiteral("many"), {}, {}, {}});
    Dictionary file(path);
    file.addEntriesFrom(batchesOf(entries));
    const std::unique_ptr<DictionaryStorage> onServer = server(QStringLiteral("many"));
    onServer->addEntriesFrom(batchesOf(entries));
    for (const char *p : {"*abc*", "*bc1*", "*abc4?*"})
        for (const int limit : {7, 1000, 10000}) {
            const QString pattern = QString::fromUtf8(p);
            const Rows expected = lookup(file, pattern, limit);
            QVERIFY(!expected.isEmpty());
            QCOMPARE(lookup(*onServer, pattern, limit), expected);
        }
}

void tst_serverdictionary::conditionGivesTheFileRows_data()
{
    QTest::addColumn<SearchCondition>("condition");
    const auto term = [](SearchField f, MatchMode m, const char *t) { return SearchTerm{f, m, QString::fromUtf8(t)}; };
    using F = SearchField;
    using M = MatchMode;
    QTest::newRow("body contains") << SearchCondition{{}, {term(F::Body, M::Contains, "本文")}};
    QTest::newRow("body short") << SearchCondition{{}, {term(F::Body, M::Contains, "ab")}};
    QTest::newRow("body and keyword") << SearchCondition{{}, {term(F::Body, M::Contains, "きーわ"), term(F::Keyword, M::Prefix, "abc")}};
    QTest::newRow("heading suffix") << SearchCondition{{}, {term(F::Heading, M::Suffix, "7")}};
    QTest::newRow("type only") << SearchCondition{quint8(5), {}};
    QTest::newRow("object with body") << SearchCondition{quint8(5), {term(F::Body, M::Contains, "x"), term(F::Keyword, M::Contains, "ab")}};
    QTest::newRow("wildcard text") << SearchCondition{{}, {term(F::Keyword, M::Contains, "%"), term(F::Body, M::Prefix, "[x")}};
    QTest::newRow("rich text") << SearchCondition{{}, {term(F::Body, M::Contains, "abc"), term(F::Body, M::Suffix, "zeta")}};
    QTest::newRow("rich source") << SearchCondition{quint8(2), {term(F::Body, M::Contains, "rtf")}};
    QTest::newRow("url type") << SearchCondition{quint8(3), {term(F::Body, M::Suffix, "ｷｰﾜｰﾄﾞ")}};
}

void tst_serverdictionary::conditionGivesTheFileRows()
{
    QFETCH(SearchCondition, condition);
    const Rows expected = conditionRows(*m_file, condition);
    QCOMPARE(conditionRows(*m_server, condition), expected);
}

void tst_serverdictionary::headingOrdersGiveTheFileRows()
{
    for (const HeadingOrder order : {HeadingOrder::Entry, HeadingOrder::Heading, HeadingOrder::Viewer, HeadingOrder::RenewalDate})
        for (const bool descending : {false, true}) {
            const Rows expected = headingRows(*m_file, order, descending);
            QCOMPARE(expected.size(), 300);
            QCOMPARE(headingRows(*m_server, order, descending), expected);
        }
}

void tst_serverdictionary::entriesRoundTrip()
{
    const std::unique_ptr<DictionaryStorage> d = server(QStringLiteral("round trip"));
    NewEntry e = generatedEntries(1, 9).front();
    e.entry.Document = QByteArray("\0\x01\xff\x82\xa0", 5); // any bytes, NUL included
    e.entry.Viewer = 5;
    const qint32 n = d->addEntry(e.entry, {QStringLiteral("dup"), QStringLiteral("Dup"), QStringLiteral("dup")});
    const std::optional<Entry> read = d->document(n);
    QVERIFY(read);
    QCOMPARE(read->Document, e.entry.Document);
    QCOMPARE(read->Heading, e.entry.Heading);
    QCOMPARE(read->RenewalDate, e.entry.RenewalDate);
    QCOMPARE(d->keywords(n), (QStringList{QStringLiteral("dup"), QStringLiteral("Dup"), QStringLiteral("dup")}));
    QVERIFY(d->headingExists(e.entry.Heading));
    QVERIFY(!d->headingExists(e.entry.Heading.toUpper() + QStringLiteral("x")));
    QVERIFY(d->deleteKeyword(n, QStringLiteral("dup")));
    QCOMPARE(d->keywords(n), (QStringList{QStringLiteral("Dup"), QStringLiteral("dup")}));
    Entry changed = *read;
    changed.Heading = QStringLiteral("新しい見出し");
    QVERIFY(d->updateEntry(changed));
    QCOMPARE(d->document(n)->Heading, changed.Heading);
    changed.DocumentNumber = n + 100;
    QVERIFY(!d->updateEntry(changed));
    try {
        d->addKeyword(n, QStringLiteral("a") + QChar(0));
        QFAIL("a keyword with NUL was stored");
    } catch (const sqlite::Error &error) {
        QVERIFY(isStoreError(error, FailureKind::NulInKeyword));
    }
    // A deleted top number is not given again; numbers kept move the counter on.
    QVERIFY(d->deleteEntry(n));
    QVERIFY(!d->document(n));
    QCOMPARE(d->addEntry(e.entry, {}), n + 1);
    std::vector<NewEntry> kept = generatedEntries(2, 3);
    kept[0].entry.DocumentNumber = 50;
    kept[1].entry.DocumentNumber = 40;
    d->addEntriesFrom([&](std::vector<NewEntry> &batch, Numbering &numbering) {
        batch = kept;
        numbering = Numbering::Keep;
        return false;
    });
    QCOMPARE(d->addEntry(e.entry, {}), 51);
    DictionaryDescription description{QStringLiteral("名前"), QStringLiteral("作者"), QString(), {}};
    d->setDescription(description);
    QCOMPARE(d->description(), description);
    std::vector<qint32> walked;
    d->forEachEntry({51, 7, 40, 50}, [&](const Entry &entry, const QStringList &) {
        walked.push_back(entry.DocumentNumber);
        return walked.size() < 2;
    });
    QCOMPARE(walked, (std::vector<qint32>{51, 40}));
    // A keyword too long for the server's index is refused whole, in words, and stores nothing.
    QString huge;
    for (int i = 0; i < 3000; ++i)
        huge += QChar(0x4E00 + (i * 7919) % 20000);
    const qint64 entries = d->entryCount();
    try {
        d->addEntry(e.entry, {huge});
        QFAIL("an unindexable keyword was taken");
    } catch (const sqlite::Error &error) {
        QVERIFY(isStoreError(error, FailureKind::ServerTextTooLong));
        QVERIFY(app::errorText(error).startsWith(QStringLiteral("キーワードか見出しが長すぎる")));
    }
    QCOMPARE(d->entryCount(), entries);
}

// An import streams its rows (COPY) where a single entry goes through statements: the two store
// the same values, the text format's escape and separators and a NUL included.
void tst_serverdictionary::importedEntriesEqualAddedOnes()
{
    const std::unique_ptr<DictionaryStorage> d = server(QStringLiteral("both ways"));
    std::vector<NewEntry> entries = generatedEntries(4, 11);
    entries[0].entry.Heading = QStringLiteral("tab\there\\ and\r\nlines\\N");
    entries[0].keywords = {QStringLiteral("k\tw"), QStringLiteral("back\\slash"), QStringLiteral("\\N")};
    entries[1].entry.Viewer = 1;
    entries[1].entry.Document = text::cp932::encode(QStringLiteral("一行目\r\n\t二行目 \\ 終わり\r\n")).bytes;
    entries[2].entry.Viewer = 5;
    entries[2].entry.Document = QByteArray("\0\t\n\\\xff", 5);
    entries[3].entry.Heading = QStringLiteral("before") + QChar(0) + QStringLiteral("after");
    entries[3].entry.RenewalDate = QDateTime();
    std::vector<qint32> added;
    for (const NewEntry &e : entries)
        added.push_back(d->addEntry(e.entry, e.keywords));
    const qint32 last = added.back();
    QCOMPARE(d->addEntriesFrom(batchesOf(entries)), qint64(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const qint32 imported = last + 1 + qint32(i);
        const std::optional<Entry> a = d->document(added[i]);
        const std::optional<Entry> b = d->document(imported);
        QVERIFY(a && b);
        QCOMPARE(b->Heading, a->Heading);
        QCOMPARE(b->Document, a->Document);
        QCOMPARE(b->RenewalDate, a->RenewalDate);
        QCOMPARE(d->keywords(imported), d->keywords(added[i]));
    }
    QCOMPARE(d->document(added[2])->Document, entries[2].entry.Document);
    QCOMPARE(d->keywords(added[0]), entries[0].keywords);
    // The body's text is searched the same in both.
    const SearchCondition c{{}, {SearchTerm{SearchField::Body, MatchMode::Contains, QStringLiteral("二行目")}}};
    QCOMPARE(conditionRows(*d, c).size(), 2 * entries[1].keywords.size());

    // A keyword row the server refuses, in the last batch's stream: the import fails in words
    // and stores nothing.
    QString huge;
    for (int i = 0; i < 3000; ++i)
        huge += QChar(0x4E00 + (i * 7919) % 20000);
    entries.back().keywords.append(huge);
    const qint64 before = d->entryCount();
    try {
        d->addEntriesFrom(batchesOf(entries));
        QFAIL("an unindexable keyword was imported");
    } catch (const sqlite::Error &error) {
        QVERIFY(isStoreError(error, FailureKind::ServerTextTooLong));
    }
    QCOMPARE(d->entryCount(), before);
}

void tst_serverdictionary::editSessionCommitsOrDropsItsWrites()
{
    const std::unique_ptr<DictionaryStorage> d = server(QStringLiteral("session"));
    const NewEntry e = generatedEntries(1, 5).front();
    d->beginEditSession();
    const qint32 dropped = d->addEntry(e.entry, e.keywords);
    d->rollbackEditSession();
    QVERIFY(!d->document(dropped));
    d->beginEditSession();
    const qint32 kept = d->addEntry(e.entry, e.keywords);
    // A failed write inside the session is undone alone; the session goes on.
    QVERIFY_THROWS_EXCEPTION(sqlite::Error, d->addKeyword(kept + 1000, QStringLiteral("orphan")));
    QVERIFY(d->isEditSessionLive());
    d->addKeyword(kept, QStringLiteral("extra"));
    QVERIFY(d->deleteKeyword(kept, e.keywords.first()));
    QVERIFY(!d->deleteKeyword(kept, QStringLiteral("never there")));
    QVERIFY(d->isEditSessionLive());
    d->commitEditSession();
    QVERIFY(!d->inEditSession());
    QCOMPARE(d->keywords(kept), e.keywords.mid(1) + QStringList{QStringLiteral("extra")});
    // Taken out and put in at once, as a file does it one by one: a text named twice takes out
    // two rows, one never there is not counted, the new rows keep their order.
    const QString twice = QStringLiteral("二度");
    const QString path = m_dir.filePath(QStringLiteral("change.dic"));
    Dictionary::CreateDictionary(path, {QStringLiteral("change"), {}, {}, {}});
    Dictionary file(path);
    for (DictionaryStorage *storage : {static_cast<DictionaryStorage *>(d.get()), static_cast<DictionaryStorage *>(&file)}) {
        const qint32 n = storage->addEntry(e.entry, {twice, QStringLiteral("a"), twice, twice, QStringLiteral("b")});
        QCOMPARE(storage->changeKeywords(n, {twice, QStringLiteral("無い"), twice, QStringLiteral("b")},
                                         {QStringLiteral("z"), QStringLiteral("y"), twice}),
                 3);
        QCOMPARE(storage->keywords(n), (QStringList{QStringLiteral("a"), twice, QStringLiteral("z"), QStringLiteral("y"), twice}));
    }
}

// The indexes and constraints of a dictionary's tables, as made, with its schema's name taken out.
QStringList indexesOf(const QString &uri, const QString &dictionary)
{
    pg::Connection c(pg::parseLocation(uri).connection, {});
    const QString schema = server::schemaName(dictionary);
    const pg::Result r = c.exec("SELECT replace(indexdef, schemaname || '.', '') FROM pg_indexes WHERE schemaname = $1 "
                                "UNION ALL SELECT conname || ' ' || replace(pg_get_constraintdef(oid), $1 || '.', '') FROM pg_constraint "
                                "WHERE connamespace = $1::regnamespace ORDER BY 1",
                                pg::Params().text(schema));
    QStringList out;
    for (int i = 0; i < r.rows(); ++i)
        out.append(r.text(i, 0));
    return out;
}

// Two imports into one new dictionary: the first makes its indexes at its end, the second
// waits for it and writes through them; the dictionary ends with the indexes it was made with.
void tst_serverdictionary::concurrentImportsBothLand()
{
    server(QStringLiteral("together"));
    server(QStringLiteral("as made"));
    const QStringList made = indexesOf(m_cluster->uri(QStringLiteral("as made")), QStringLiteral("as made"));
    QVERIFY(made.size() > 8);
    const std::vector<NewEntry> entries = generatedEntries(400, 7);
    std::atomic<int> failures{0};
    const auto import = [&] {
        try {
            server(QStringLiteral("together"), false)->addEntriesFrom(batchesOf(entries));
        } catch (const std::exception &) {
            ++failures;
        }
    };
    std::thread first(import);
    std::thread second(import);
    first.join();
    second.join();
    QCOMPARE(failures.load(), 0);
    const std::unique_ptr<DictionaryStorage> d = server(QStringLiteral("together"), false);
    QCOMPARE(d->entryCount(), qint64(800));
    const std::vector<qint32> numbers = d->entryNumbers();
    QCOMPARE(std::set<qint32>(numbers.begin(), numbers.end()).size(), std::size_t(800));
    QCOMPARE(indexesOf(m_cluster->uri(QStringLiteral("together")), QStringLiteral("together")), made);

    // Indexes an import cut off after its commit did not make again: the next import makes them,
    // and so does compaction.
    const QString uri = m_cluster->uri(QStringLiteral("together"));
    const QString dropSome = QStringLiteral("DROP INDEX %1.document_text, %1.keyword_trigram, %1.keyword_order")
                                 .arg(server::schemaName(QStringLiteral("together")));
    m_cluster->psql(QStringLiteral("qm"), dropSome);
    server(QStringLiteral("together"), false)->addEntriesFrom(batchesOf(generatedEntries(3, 8)));
    QCOMPARE(indexesOf(uri, QStringLiteral("together")), made);
    m_cluster->psql(QStringLiteral("qm"), dropSome);
    compactServerDictionary(uri, {});
    QCOMPARE(indexesOf(uri, QStringLiteral("together")), made);

    // A role that does not own the tables imports into them as they are.
    server(QStringLiteral("granted"));
    m_cluster->psql(QStringLiteral("qm"), QStringLiteral("GRANT USAGE ON SCHEMA %1 TO writer; "
                                                         "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %1 TO writer; "
                                                         "GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA %1 TO writer")
                                              .arg(server::schemaName(QStringLiteral("granted"))));
    qputenv("PGPASSWORD", test::PgCluster::WriterPassword);
    const qint64 added = openServerDictionary(m_cluster->uri(QStringLiteral("granted"), QStringLiteral("writer")), {})
                             ->addEntriesFrom(batchesOf(entries));
    qunsetenv("PGPASSWORD");
    QCOMPARE(added, qint64(entries.size()));
    QCOMPARE(indexesOf(m_cluster->uri(QStringLiteral("granted")), QStringLiteral("granted")), made);
}

void tst_serverdictionary::openingRefusesWhatIsNotOurs()
{
    const auto failure = [&](const QString &dictionary) {
        try {
            server(dictionary, false);
        } catch (const sqlite::Error &error) {
            return storeFailure(error) ? storeFailure(error)->kind : FailureKind::Cancelled;
        }
        return FailureKind::Cancelled;
    };
    QCOMPARE(failure(QStringLiteral("nowhere")), FailureKind::ServerDictionaryMissing);
    server(QStringLiteral("old"));
    const QString old = server::schemaName(QStringLiteral("old"));
    m_cluster->psql(QStringLiteral("qm"), QStringLiteral("UPDATE %1.properties SET value = '99' WHERE name = 'SchemaVersion'").arg(old));
    QCOMPARE(failure(QStringLiteral("old")), FailureKind::ServerOtherVersion);
    server(QStringLiteral("foreign"));
    m_cluster->psql(QStringLiteral("qm"), QStringLiteral("CREATE TABLE %1.other (x int)").arg(server::schemaName(QStringLiteral("foreign"))));
    QCOMPARE(failure(QStringLiteral("foreign")), FailureKind::ServerNotDictionary);
}

void tst_serverdictionary::failuresAreWordedWithoutPassword_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("uriPassword");
    QTest::addColumn<QString>("prompted");
    QTest::addColumn<QString>("expectedWords"); // empty: opens
    const QString good = QString::fromLatin1(test::PgCluster::WriterPassword);
    QTest::newRow("wrong password in the location") << "writer" << "wrong-Secret-1" << QString() << "ログインできません";
    QTest::newRow("prompt declined") << "writer" << QString() << QString() << "ログインできません";
    QTest::newRow("wrong password prompted") << "writer" << QString() << "wrong-Secret-2" << "ログインできません";
    QTest::newRow("right password prompted") << "writer" << QString() << good << QString();
    QTest::newRow("no such role") << "nobody" << "wrong-Secret-3" << QString() << "ログインできません";
}

void tst_serverdictionary::failuresAreWordedWithoutPassword()
{
    QFETCH(QString, user);
    QFETCH(QString, uriPassword);
    QFETCH(QString, prompted);
    QFETCH(QString, expectedWords);
    server(QStringLiteral("guarded"));
    m_cluster->psql(QStringLiteral("qm"), QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA %1 TO writer; GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA %1 TO writer; GRANT USAGE ON SCHEMA %1 TO writer")
                                              .arg(server::schemaName(QStringLiteral("guarded"))));
    QString location = m_cluster->uri(QStringLiteral("guarded"), user);
    if (!uriPassword.isEmpty())
        location += QStringLiteral("&password=") + uriPassword;
    ServerOptions options;
    int asked = 0;
    options.password = [&](const QString &shown) -> std::optional<QString> {
        ++asked;
        if (shown.contains(QStringLiteral("password=")) && !shown.contains(QStringLiteral("password=***")))
            return std::nullopt; // the password was shown to the prompt
        return prompted.isEmpty() ? std::nullopt : std::optional<QString>(prompted);
    };
    try {
        const std::unique_ptr<DictionaryStorage> d = openServerDictionary(location, options);
        QVERIFY2(expectedWords.isEmpty(), "opened with a wrong password");
        QCOMPARE(d->entryCount(), qint64(0));
        QCOMPARE(asked, 1);
    } catch (const sqlite::Error &error) {
        const QString words = app::errorText(error);
        QVERIFY2(!expectedWords.isEmpty(), qPrintable(words));
        QVERIFY2(words.contains(expectedWords), qPrintable(words));
        for (const QString &secret : {uriPassword, prompted})
            if (!secret.isEmpty()) {
                QVERIFY2(!words.contains(secret), qPrintable(words));
                QVERIFY(!QString::fromUtf8(error.what()).contains(secret));
            }
    }
}

void tst_serverdictionary::unreachableServerFailsWithinTimeout()
{
    QTemporaryDir empty;
    ServerOptions options;
    options.timeout = std::chrono::seconds(2);
    for (const QString &location : {QStringLiteral("postgresql:///qm?host=%1&port=5439&dictionary=x").arg(empty.path()),
                                    QStringLiteral("host=127.0.0.1 port=1 dictionary=x")}) {
        QElapsedTimer timer;
        timer.start();
        try {
            openServerDictionary(location, options);
            QFAIL("opened with no server");
        } catch (const sqlite::Error &error) {
            QVERIFY(isStoreError(error, FailureKind::ServerUnreachable));
            QVERIFY2(app::errorText(error).startsWith(QStringLiteral("サーバー ")), qPrintable(app::errorText(error)));
            QVERIFY(app::errorText(error).contains(QStringLiteral("に接続できません")));
        }
        QVERIFY(timer.elapsed() < 4000);
    }
}

void tst_serverdictionary::staleKeysAreFoldedAgain()
{
    const std::vector<NewEntry> entries = generatedEntries(40, 11);
    server(QStringLiteral("stale"))->addEntriesFrom(batchesOf(entries));
    const QString schema = server::schemaName(QStringLiteral("stale"));
    m_cluster->psql(QStringLiteral("qm"), QStringLiteral("UPDATE %1.keyword SET keyword_key = 'zz'; UPDATE %1.document SET heading_key = 'zz', "
                                                          "text_key = NULL; UPDATE %1.properties SET value = 'older' WHERE name = 'FoldVersion'")
                                              .arg(schema));
    const std::unique_ptr<DictionaryStorage> d = server(QStringLiteral("stale"), false);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stale.dic"));
    Dictionary::CreateDictionary(path, {QStringLiteral("stale"), {}, {}, {}});
    Dictionary file(path);
    file.addEntriesFrom(batchesOf(entries));
    QCOMPARE(lookup(*d, QStringLiteral("*"), 1000), lookup(file, QStringLiteral("*"), 1000));
    const SearchCondition body{{}, {SearchTerm{SearchField::Body, MatchMode::Contains, QStringLiteral("本文")}}};
    QCOMPARE(conditionRows(*d, body), conditionRows(file, body));
    QCOMPARE(headingRows(*d, HeadingOrder::Heading, false), headingRows(file, HeadingOrder::Heading, false));
}

void tst_serverdictionary::brokenConnectionIsToldThenMended()
{
    const std::unique_ptr<DictionaryStorage> d = server(QStringLiteral("broken"));
    const NewEntry e = generatedEntries(1, 2).front();
    const qint32 n = d->addEntry(e.entry, e.keywords);
    d->beginEditSession();
    d->addKeyword(n, QStringLiteral("lost"));
    m_cluster->psql(QStringLiteral("postgres"), QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                                                "WHERE application_name = 'Quillmere'"));
    QThread::msleep(300); // the sessions end a moment after they are told to
    try {
        d->addKeyword(n, QStringLiteral("lost too"));
        QFAIL("a write on a broken connection was taken");
    } catch (const sqlite::Error &error) {
        QVERIFY2(isStoreError(error, FailureKind::ServerConnectionLost), qPrintable(app::errorText(error)));
        QVERIFY(app::errorText(error).contains(QStringLiteral("との接続が切れました")));
    }
    QVERIFY(!d->isEditSessionLive());
    try {
        d->commitEditSession();
        QFAIL("a lost session was committed");
    } catch (const sqlite::Error &error) {
        QVERIFY(isStoreError(error, FailureKind::WriteUndone));
    }
    QCOMPARE(d->keywords(n), e.keywords);
    // The shared dictionary's connection was cut as well; it too connects anew, and the lookups
    // prepared on the old one are prepared again.
    const Rows before = lookup(*m_file, QStringLiteral("*a*"), 50);
    QCOMPARE(m_server->entryCount(), qint64(300));
    QCOMPARE(lookup(*m_server, QStringLiteral("*a*"), 50), before);
}

void tst_serverdictionary::locationsAreRead_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<bool>("isServer");
    QTest::addColumn<QString>("connection");
    QTest::addColumn<QString>("dictionary");
    QTest::addColumn<QString>("shown");
    QTest::newRow("uri") << "postgresql://u:pw@db.example/glossary?dictionary=%E7%94%A8&sslmode=require" << true
                         << "postgresql://u:pw@db.example/glossary?sslmode=require" << "用" << "postgresql://u:***@db.example/glossary?dictionary=%E7%94%A8&sslmode=require";
    QTest::newRow("short scheme") << "postgres:///qm?password=pw&dictionary=用語集" << true << "postgres:///qm?password=pw" << "用語集"
                                  << "postgres:///qm?password=***&dictionary=用語集";
    QTest::newRow("keywords") << "service=team dictionary='my dict' password='p w'" << true << "service=team password='p w'" << "my dict"
                              << "service=team dictionary='my dict' password=***";
    QTest::newRow("spaced keywords") << "host=db  dictionary = 用語" << true << "host=db" << "用語" << "host=db  dictionary = 用語";
    QTest::newRow("file") << "/home/u/dictionary=1.dic" << false << "" << "" << "/home/u/dictionary=1.dic";
    QTest::newRow("file with space") << "C:/my dic.dic" << false << "" << "" << "C:/my dic.dic";
}

void tst_serverdictionary::locationsAreRead()
{
    QFETCH(QString, location);
    QFETCH(bool, isServer);
    QFETCH(QString, connection);
    QFETCH(QString, dictionary);
    QFETCH(QString, shown);
    QCOMPARE(isServerLocation(location), isServer);
    QCOMPARE(shownServerLocation(location), shown);
    if (isServer) {
        const pg::Location parsed = pg::parseLocation(location);
        QCOMPARE(parsed.connection, connection);
        QCOMPARE(parsed.dictionary, dictionary);
    }
}

QTEST_GUILESS_MAIN(tst_serverdictionary)
#include "tst_serverdictionary.moc"
