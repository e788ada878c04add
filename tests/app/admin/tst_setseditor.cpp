#include "adminfixture.h"

#include "app/common/storemessages.h"
#include "app/admin/dictionaryinfopanel.h"
#include "app/admin/frmdictionaryproperty.h"
#include "app/admin/frmdictionarysets.h"
#include "app/admin/frmmakenewdictionary.h"
#include "app/store/sets/databasemodule.h"
#include "tests/common/stocksqlite.h"
#include "tests/common/testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <memory>

using namespace qm;
using app::DictionaryInfoPanel;
using app::frmDictionarySets;
using Answer = desktop::Prompter::Answer;

class tst_setseditor final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void showsTheSelectedDictionary();
    void refusesFilesItCannotTake();
    void refusesFilesItCannotTake_data();
    void addsAndCreatesMissingFiles();
    void removesAndMoves();
    void acceptsAndCancelsWithTheirQuestions();
    void takesServerLocationsWithoutPasswords_data();
    void takesServerLocationsWithoutPasswords();

private:
    // An editor of set 1 (set 0 is another one), holding these files.
    frmDictionarySets &editor(const QStringList &files, const QString &name = QStringLiteral("仕事"));
    QStringList listTexts() const;

    test::Dictionaries m_files;
    desktop::ScriptedPrompter m_prompter;
    test::QueuedFileChooser m_chooser;
    std::unique_ptr<store::DatabaseModule> m_database;
    std::unique_ptr<frmDictionarySets> m_editor;
    QStringList m_topics;
};

void tst_setseditor::init()
{
    m_editor.reset();
    m_prompter = {};
    m_chooser = {};
    m_topics.clear();
    m_database = std::make_unique<store::DatabaseModule>(qm::app::storeHost(m_prompter), m_files.dir.path());
}

frmDictionarySets &tst_setseditor::editor(const QStringList &files, const QString &name)
{
    m_database->sets().add(store::DictionarySet(QStringLiteral("他のセット")));
    m_database->sets().add(store::DictionarySet(name, files));
    m_database->sets().choose(1);
    m_editor = std::make_unique<frmDictionarySets>(*m_database, m_prompter,
                                                   [this](const QString &topic) { m_topics.append(topic); });
    m_editor->setFileChooser(m_chooser);
    m_editor->show();
    return *m_editor;
}

QStringList tst_setseditor::listTexts() const
{
    QStringList out;
    for (int i = 0; i < m_editor->lstDicName->count(); ++i)
        out.append(m_editor->lstDicName->item(i)->text());
    return out;
}

void tst_setseditor::showsTheSelectedDictionary()
{
    const QString first = m_files.make(QStringLiteral("first.dic"), QStringLiteral("一番目"), 30);
    const QString second = m_files.make(QStringLiteral("second.dic"), QStringLiteral("二番目"));
    const QString gone = m_files.make(QStringLiteral("gone.dic"), QStringLiteral("消えた辞書"));
    {
        store::Dictionary d(first);
        d.setProperty(QStringLiteral("IndexRecordCount"), 31);
        d.setProperty(QStringLiteral("DocumentRecordCount"), 30);
    }
    frmDictionarySets &e = editor({first, second, gone});
    QCOMPARE(e.txtDicSetsName->text(), QStringLiteral("仕事"));
    QCOMPARE(listTexts(), QStringList({QStringLiteral("① ") + first, QStringLiteral("② ") + second,
                                       QStringLiteral("③ ") + gone}));
    QCOMPARE(e.lstDicName->currentRow(), 0);
    QCOMPARE(e.Frame->txtDicName->text(), QStringLiteral("一番目"));
    QCOMPARE(e.Frame->lblKeyWord->text(), QStringLiteral("31"));
    QCOMPARE(e.Frame->lblDocument->text(), QStringLiteral("30"));
    QCOMPARE(e.Frame->lblSize->text(), DictionaryInfoPanel::kilobytes(QFileInfo(first).size()));
    QCOMPARE(DictionaryInfoPanel::kilobytes(1536), QStringLiteral("1.5KB"));
    QCOMPARE(DictionaryInfoPanel::kilobytes(40960), QStringLiteral("40KB"));
    QCOMPARE(DictionaryInfoPanel::kilobytes(1000), QStringLiteral("0.9765625KB"));

    // A file deleted since it was added shows its path and why, and nothing else fails.
    QVERIFY(QFile::remove(gone));
    e.lstDicName->setCurrentRow(2);
    QCOMPARE(e.Frame->txtDicName->text(), QString());
    QCOMPARE(e.Frame->lblInfoMessage->text(), gone + QStringLiteral("\nファイルが見つかりません"));
    e.lstDicName->setCurrentRow(1);
    QCOMPARE(e.Frame->txtDicName->text(), QStringLiteral("二番目"));
    QCOMPARE(e.Frame->lblInfoMessage->text(), QString());
    QVERIFY(m_prompter.texts().isEmpty());

    // Details: a name changed there shows at once.
    test::onModal<app::frmDictionaryProperty>([](app::frmDictionaryProperty *p) {
        p->txtDicName->setText(QStringLiteral("改名"));
        p->cmdOK->click();
    });
    e.Frame->cmdProperty->click();
    QCOMPARE(e.Frame->txtDicName->text(), QStringLiteral("改名"));
    e.findChild<QAction *>(QStringLiteral("mnuMenu"))->trigger();
    QCOMPARE(m_topics, QStringList{QStringLiteral("DicSets.htm#EditDicSets")});
}

void tst_setseditor::refusesFilesItCannotTake_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    QTest::newRow("another database") << "CREATE TABLE Words(x);" << " は辞書ファイルではありません";
    QTest::newRow("trigger") << "CREATE TRIGGER t AFTER INSERT ON Document BEGIN DELETE FROM \"Index\"; END;"
                             << " は辞書ファイルではありません";
    QTest::newRow("view") << "CREATE VIEW v AS SELECT * FROM Document;" << " は辞書ファイルではありません";
    QTest::newRow("foreign table") << "CREATE TABLE Extra(x);" << " は辞書ファイルではありません";
    QTest::newRow("letter case") << "" << " はすでに登録されています";
    QTest::newRow("letter case, missing") << "" << " はすでに登録されています";
}

void tst_setseditor::refusesFilesItCannotTake()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    const QString registered = m_files.make(QStringLiteral("kept.dic"), QStringLiteral("登録済み"));
    QString offered;
    const bool duplicate = expected.contains(QStringLiteral("すでに"));
    const bool missing = qstrcmp(QTest::currentDataTag(), "letter case, missing") == 0;
    if (missing) {
        // Refused before the editor offers to create it.
        offered = m_files.path(QStringLiteral("KEPT.dic"));
        QFile::remove(offered);
    } else if (duplicate) {
        offered = m_files.make(QStringLiteral("KEPT.dic"), QStringLiteral("大文字"));
    } else if (qstrcmp(QTest::currentDataTag(), "another database") == 0) {
        offered = m_files.path(QStringLiteral("other.dic"));
        QFile::remove(offered);
    } else {
        offered = m_files.path(QStringLiteral("hostile.dic"));
        QFile::remove(offered);
        QVERIFY(QFile::copy(registered, offered));
    }
    if (!sql.isEmpty())
        QCOMPARE(test::stockSqlite(offered, sql + QStringLiteral("SELECT 'done';")), QStringLiteral("done"));

    frmDictionarySets &e = editor({registered});
    m_chooser.answers.enqueue(offered);
    e.cmdAdd->click();
    // A duplicate is named as registered, in its own letter case.
    QCOMPARE(m_prompter.texts(), QStringList{(duplicate ? registered : offered) + expected});
    QCOMPARE(QFile::exists(offered), !missing);
    QCOMPARE(e.workingCopy().count(), 1);
    QCOMPARE(e.lstDicName->count(), 1);
    QCOMPARE(m_chooser.titles, QStringList{QStringLiteral("一覧に追加するファイルを指定してください")});
    QCOMPARE(m_chooser.filters, QStringList{QStringLiteral("辞書ファイル (*.dic)")});
}

void tst_setseditor::addsAndCreatesMissingFiles()
{
    // The eleventh file is refused before the file dialog.
    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten.append(m_files.path(QStringLiteral("d%1.dic").arg(i)));
    editor(ten).cmdAdd->click();
    QCOMPARE(m_prompter.texts(), QStringList{QStringLiteral("登録できる辞書は10個までです")});
    QVERIFY(m_chooser.titles.isEmpty());

    init();
    const QString existing = m_files.make(QStringLiteral("one.dic"), QStringLiteral("一つ目"));
    frmDictionarySets &e = editor({existing});
    const QString fresh = m_files.path(QStringLiteral("fresh.dic"));
    QFile::remove(fresh);
    // Declining to create, and cancelling the creation dialog, add nothing.
    m_chooser.answers.enqueue(fresh);
    m_prompter.queueAnswer(Answer::No);
    e.cmdAdd->click();
    m_chooser.answers.enqueue(fresh);
    m_prompter.queueAnswer(Answer::Yes);
    test::onModal<app::frmMakeNewDictionary>([](app::frmMakeNewDictionary *make) { make->cmdCancel->click(); });
    e.cmdAdd->click();
    QCOMPARE(e.workingCopy().count(), 1);
    QVERIFY(!QFile::exists(fresh));

    m_chooser.answers.enqueue(fresh);
    m_prompter.queueAnswer(Answer::Yes);
    QString shownPath;
    test::onModal<app::frmMakeNewDictionary>([&shownPath](app::frmMakeNewDictionary *make) {
        shownPath = make->txtFileName->text();
        make->txtDicName->setText(QStringLiteral("新しい辞書"));
        make->cmdOK->click();
    });
    e.cmdAdd->click();
    QCOMPARE(shownPath, fresh);
    QCOMPARE(m_prompter.texts(), QStringList(3, QStringLiteral("指定された辞書がありませんが，新しく作りますか")));
    QCOMPARE(listTexts(), QStringList({QStringLiteral("① ") + existing, QStringLiteral("② ") + fresh}));
    QCOMPARE(e.lstDicName->currentRow(), 1);
    QCOMPARE(e.Frame->txtDicName->text(), QStringLiteral("新しい辞書"));

    // Nothing outside the editor changes before acceptance.
    QCOMPARE(m_database->DictionarySetList()[1].count(), 1);
}

void tst_setseditor::removesAndMoves()
{
    const QString a = m_files.make(QStringLiteral("a.dic"), QStringLiteral("甲"));
    const QString b = m_files.make(QStringLiteral("b.dic"), QStringLiteral("乙"));
    const QString c = m_files.make(QStringLiteral("c.dic"), QStringLiteral("丙"));
    frmDictionarySets &e = editor({a, b, c});

    // Up at the top and down at the bottom do nothing.
    e.cmdUp->click();
    QCOMPARE(e.lstDicName->currentRow(), 0);
    e.cmdDown->click();
    QCOMPARE(listTexts(), QStringList({QStringLiteral("① ") + b, QStringLiteral("② ") + a, QStringLiteral("③ ") + c}));
    QCOMPARE(e.lstDicName->currentRow(), 1);
    QCOMPARE(e.Frame->txtDicName->text(), QStringLiteral("甲"));
    e.lstDicName->setCurrentRow(2);
    e.cmdDown->click();
    QCOMPARE(e.lstDicName->currentRow(), 2);

    // Removing the first selects the new first; a No keeps it.
    e.lstDicName->setCurrentRow(0);
    m_prompter.queueAnswer(Answer::No);
    e.cmdDelete->click();
    QCOMPARE(e.workingCopy().count(), 3);
    m_prompter.queueAnswer(Answer::Yes);
    e.cmdDelete->click();
    QCOMPARE(m_prompter.texts().constLast(), QStringLiteral("① ") + b + QStringLiteral(" を一覧から削除してもよろしいですか"));
    QCOMPARE(listTexts(), QStringList({QStringLiteral("① ") + a, QStringLiteral("② ") + c}));
    QCOMPARE(e.lstDicName->currentRow(), 0);
    QVERIFY(QFile::exists(b));

    // Removing the last file leaves the panel showing it.
    m_prompter.queueAnswer(Answer::Yes);
    e.cmdDelete->click();
    m_prompter.queueAnswer(Answer::Yes);
    e.cmdDelete->click();
    QCOMPARE(e.lstDicName->count(), 0);
    QCOMPARE(e.Frame->txtDicName->text(), QStringLiteral("丙"));
    QVERIFY(!e.Frame->cmdProperty->isEnabled());
    m_prompter.clear();
    e.cmdDelete->click();
    QCOMPARE(m_prompter.texts(), QStringList{QStringLiteral("１つも登録されていません")});
    QVERIFY(e.workingCopy().fileNames().isEmpty());
}

void tst_setseditor::acceptsAndCancelsWithTheirQuestions()
{
    const QString a = m_files.make(QStringLiteral("x.dic"), QStringLiteral("辞書"));
    const store::DictionarySet before = [&] {
        editor({a});
        return m_database->DictionarySetList()[1];
    }();

    // Cancel without changes closes at once.
    m_editor->cmdCancel->click();
    QVERIFY(!m_editor->isVisible());
    QVERIFY(m_prompter.texts().isEmpty());

    // Cancel after changes, and Escape, close without a question and write nothing back.
    for (const bool escape : {false, true}) {
        m_editor->show();
        m_editor->txtDicSetsName->setText(QStringLiteral("改名したセット"));
        if (escape)
            QTest::keyClick(m_editor->lstDicName, Qt::Key_Escape);
        else
            m_editor->cmdCancel->click();
        QVERIFY(!m_editor->isVisible());
        QVERIFY(m_prompter.texts().isEmpty());
        QCOMPARE(m_editor->result(), int(QDialog::Rejected));
        QVERIFY(m_database->DictionarySetList()[1] == before);
    }

    // OK with an empty name asks: No stays, Yes writes the empty name for the caller to delete.
    init();
    frmDictionarySets &e = editor({a});
    e.txtDicSetsName->clear();
    m_prompter.queueAnswer(Answer::No);
    e.cmdOK->click();
    QVERIFY(e.isVisible());
    QCOMPARE(m_prompter.texts().constLast(), QStringLiteral("辞書セット名がないので，この設定は削除されますがよろしいですか"));
    m_prompter.queueAnswer(Answer::Yes);
    e.cmdOK->click();
    QVERIFY(!e.isVisible());
    QCOMPARE(m_database->DictionarySetList()[1].name(), QString());
    QCOMPARE(m_database->DictionarySetList()[0].name(), QStringLiteral("他のセット"));

    // A named set without files: Yes empties the name.
    init();
    frmDictionarySets &empty = editor({}, QStringLiteral("空のセット"));
    m_prompter.queueAnswer(Answer::Yes);
    empty.cmdOK->click();
    QCOMPARE(m_prompter.texts(), QStringList{QStringLiteral("登録された辞書が１つもないので，この設定は削除されますがよろしいですか")});
    QCOMPARE(m_database->DictionarySetList()[1].name(), QString());

    // A plain OK writes the working copy back.
    init();
    frmDictionarySets &named = editor({a});
    named.txtDicSetsName->setText(QStringLiteral("新しい名前"));
    named.cmdOK->click();
    QVERIFY(m_prompter.texts().isEmpty());
    QCOMPARE(m_database->DictionarySetList()[1].name(), QStringLiteral("新しい名前"));
    QCOMPARE(m_database->DictionarySetList()[1].fileName(0), a);
}

QTEST_MAIN(tst_setseditor)
void tst_setseditor::takesServerLocationsWithoutPasswords_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal"); // a part of the message; empty: taken
    const QString pgpass = QStringLiteral("~/.pgpass");
    QTest::newRow("socket folder") << QStringLiteral("postgresql:///qm?host=%1&port=1&dictionary=用語集") << QString();
    QTest::newRow("keyword string") << QStringLiteral("host=%1 port=1 dbname=qm dictionary=team") << QString();
    QTest::newRow("user only") << QStringLiteral("postgres://ann@/qm?host=%1&port=1&dictionary=x") << QString();
    QTest::newRow("user and password") << QStringLiteral("postgresql://qm:secret@db.example/qm?dictionary=x") << pgpass;
    QTest::newRow("password parameter") << QStringLiteral("postgresql://db.example/qm?password=secret&dictionary=x")
                                        << pgpass;
    QTest::newRow("keyword password") << QStringLiteral("host=db dictionary=x password=secret") << pgpass;
    QTest::newRow("no dictionary") << QStringLiteral("postgresql://db.example/qm") << QStringLiteral("dictionary=辞書名");
    QTest::newRow("empty dictionary") << QStringLiteral("postgresql://db/qm?dictionary=") << QStringLiteral("dictionary=辞書名");
    QTest::newRow("a file") << QStringLiteral("/tmp/a.dic") << QStringLiteral("サーバーの辞書の場所として読めません");
}

// A server member is typed beside the file chooser, listed and stored as typed; one carrying a
// password is refused, so that the set file never holds it. A server nobody answers at shows
// why in the panel.
void tst_setseditor::takesServerLocationsWithoutPasswords()
{
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    const QString sockets = m_files.path(QStringLiteral("sockets"));
    QVERIFY(QDir().mkpath(sockets));
    const QString location = typed.contains(QLatin1String("%1")) ? typed.arg(sockets) : typed;
    const QString file = m_files.make(QStringLiteral("local.dic"), QStringLiteral("手元"));
    frmDictionarySets &e = editor({file});
    e.txtServerLocation->setText(QStringLiteral("  ") + location + QStringLiteral(" "));
    e.cmdAddServer->click();
    if (!refusal.isEmpty()) {
        QCOMPARE(m_prompter.texts().size(), 1);
        QVERIFY2(m_prompter.texts().first().contains(refusal), qPrintable(m_prompter.texts().first()));
        QVERIFY(!m_prompter.texts().first().contains(QLatin1String("secret")));
        QCOMPARE(e.workingCopy().count(), 1);
        QVERIFY(!e.txtServerLocation->text().contains(QLatin1String("secret")));
        return;
    }
    QVERIFY(m_prompter.texts().isEmpty());
    QCOMPARE(listTexts(), QStringList({QStringLiteral("① ") + file, QStringLiteral("② ") + location}));
    QCOMPARE(e.lstDicName->currentRow(), 1);
    // Its properties window (its compaction) is offered as a file's is.
    QVERIFY(e.Frame->cmdProperty->isEnabled());
    QVERIFY2(e.Frame->lblInfoMessage->text().startsWith(QStringLiteral("サーバーの辞書を開けません")),
             qPrintable(e.Frame->lblInfoMessage->text()));
    QVERIFY(e.Frame->lblInfoMessage->toolTip().startsWith(location + QLatin1Char('\n')));
    // However long the server's reason, the message shows what its lines hold.
    const QLabel *message = e.Frame->lblInfoMessage;
    QVERIFY(message->heightForWidth(message->width()) <= message->height());
    QVERIFY(e.txtServerLocation->text().isEmpty());
    // Registered once only.
    e.txtServerLocation->setText(location);
    e.cmdAddServer->click();
    QCOMPARE(m_prompter.texts(), QStringList{location + QStringLiteral(" はすでに登録されています")});
    e.cmdOK->click();
    QVERIFY(m_database->SaveDictionarySets());
    QCOMPARE(m_database->sets().at(1).fileNames(), QStringList({file, location}));
    m_database->LoadDictionarySets();
    QCOMPARE(m_database->sets().at(1).fileNames(), QStringList({file, location}));
}

#include "tst_setseditor.moc"
