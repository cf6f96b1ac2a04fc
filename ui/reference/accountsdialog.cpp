#include "accountsdialog.h"
#include "ui_accountsdialog.h"

#include "roles.h"
#include "userprompt.h"

#include <QSignalBlocker>

namespace {

const QString adminPseudo = QStringLiteral("admin");
const QString administrateur = Roles::name(Roles::Role::Administrateur);

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

AccountsDialog::AccountsDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::AccountsDialog)
    , m_db(RegisterStore::getInstance())
{
    ui->setupUi(this);
    // The account list keeps its place while the details are hidden.
    QSizePolicy detailsPolicy = ui->groupBox->sizePolicy();
    detailsPolicy.setRetainSizeWhenHidden(true);
    ui->groupBox->setSizePolicy(detailsPolicy);
    ui->groupBox->hide();
    ui->bSupprimer->setEnabled(false);
    {
        const QSignalBlocker blocker(ui->cRole);
        for (const Roles::Role role : Roles::all())
            ui->cRole->addItem(Roles::name(role));
    }

    // Companies added meanwhile show up at the next opening.
    m_societes = m_db->references().getSocietesActives();
    refreshList();

    if (ui->listWidget->count() > 0) {
        {
            const QSignalBlocker blocker(ui->listWidget);
            ui->listWidget->setCurrentRow(0);
        }
        on_listWidget_itemClicked(ui->listWidget->item(0));
    }
}

AccountsDialog::~AccountsDialog() = default;

void AccountsDialog::refreshList()
{
    ui->bSupprimer->setEnabled(false);
    const QSignalBlocker blocker(ui->listWidget);
    ui->listWidget->clear();
    const FieldMapList accounts = m_db->accounts().getAccesList(-1);
    for (const FieldMap& account : accounts) {
        auto* item = new QListWidgetItem(account.value(QStringLiteral("pseudo")));
        item->setToolTip(item->text()); // long logins are cut in the narrow list
        item->setData(Qt::UserRole, account.value(QStringLiteral("id")).toInt());
        if (account.value(QStringLiteral("actif")) == QLatin1String("0")) {
            QFont font = item->font();
            font.setItalic(true);
            item->setFont(font);
            item->setForeground(QColor(Qt::gray));
        }
        ui->listWidget->addItem(item);
    }
}

void AccountsDialog::fillSocietes(const QStringList& selectedIds)
{
    const QSignalBlocker blocker(ui->listSociete);
    ui->listSociete->clear();
    for (const FieldMap& societe : qAsConst(m_societes)) {
        const QString id = societe.value(QStringLiteral("id"));
        auto* item = new QListWidgetItem(societe.value(QStringLiteral("nom")));
        item->setToolTip(item->text());
        item->setData(Qt::UserRole, id.toInt());
        ui->listSociete->addItem(item);
        item->setSelected(selectedIds.contains(id));
    }
}

QString AccountsDialog::selectedSocietes() const
{
    QStringList ids;
    for (int i = 0; i < ui->listSociete->count(); ++i) {
        const QListWidgetItem* item = ui->listSociete->item(i);
        if (item->isSelected())
            ids.append(QString::number(item->data(Qt::UserRole).toInt()));
    }
    return ids.join(QLatin1Char('|'));
}

bool AccountsDialog::pseudoExists(const QString& pseudo, int ignoredId)
{
    const FieldMapList accounts = m_db->accounts().getAccesList(-1);
    for (const FieldMap& account : accounts) {
        // Logins are compared exactly: case and accents make another login.
        if (account.value(QStringLiteral("pseudo")) == pseudo
            && account.value(QStringLiteral("id")).toInt() != ignoredId)
            return true;
    }
    return false;
}

void AccountsDialog::on_listWidget_itemClicked(QListWidgetItem* item)
{
    if (!item)
        return;
    ui->bSupprimer->setEnabled(true);
    ui->groupBox->show();
    m_selectedId = item->data(Qt::UserRole).toInt();
    const FieldMap account = m_db->accounts().getAcces(m_selectedId);

    const bool administrator = account.value(QStringLiteral("administrator")) == QLatin1String("1");
    ui->tPseudo->setText(account.value(QStringLiteral("pseudo")));
    ui->tPassword->clear(); // a stored password is never shown
    {
        const QSignalBlocker adminBlocker(ui->chAdmin);
        ui->chAdmin->setChecked(administrator);
    }
    ui->chActif->setChecked(account.value(QStringLiteral("actif")) == QLatin1String("1"));
    showRole(account.value(QStringLiteral("role")));
    fillSocietes(account.value(QStringLiteral("societe_acces")).split(QLatin1Char('|'), Qt::SkipEmptyParts));

    if (account.value(QStringLiteral("pseudo")) == adminPseudo) {
        // The first account cannot be renamed, limited, deactivated or deleted.
        ui->tPseudo->setEnabled(false);
        ui->chAdmin->setEnabled(false);
        ui->chActif->setEnabled(false);
        ui->cRole->setEnabled(false);
        ui->bSupprimer->setEnabled(false);
        ui->listSociete->setEnabled(false);
    } else {
        ui->tPseudo->setEnabled(true);
        ui->chAdmin->setEnabled(true);
        ui->chActif->setEnabled(true);
        ui->cRole->setEnabled(true);
        ui->listSociete->setEnabled(!administrator);
    }
    ui->bModifier->setEnabled(true);
}

void AccountsDialog::on_listWidget_itemChanged(QListWidgetItem* item)
{
    on_listWidget_itemClicked(item);
}

void AccountsDialog::on_chAdmin_toggled(bool checked)
{
    // An administrator opens every company: no list to choose from.
    ui->listSociete->setEnabled(!checked);
    // The flag and the role "Administrateur" go together.
    if (checked)
        showRole(administrateur);
    else if (ui->cRole->currentText() == administrateur)
        showRole(Roles::name(Roles::Role::Validation));
}

void AccountsDialog::on_cRole_currentIndexChanged(int)
{
    const bool administrator = ui->cRole->currentText() == administrateur;
    if (ui->chAdmin->isChecked() != administrator)
        ui->chAdmin->setChecked(administrator);
}

void AccountsDialog::showRole(const QString& role)
{
    const QSignalBlocker blocker(ui->cRole);
    ui->cRole->setCurrentIndex(qMax(0, ui->cRole->findText(role)));
}

void AccountsDialog::on_bAjouter_clicked()
{
    ui->tPseudo->setEnabled(true);
    ui->chAdmin->setEnabled(true);
    ui->chActif->setEnabled(true);
    ui->cRole->setEnabled(true);
    ui->listSociete->setEnabled(true);
    ui->bModifier->setEnabled(true);
    ui->bSupprimer->setEnabled(false);
    ui->groupBox->show();
    m_selectedId = 0;
    {
        const QSignalBlocker listBlocker(ui->listWidget);
        ui->listWidget->clearSelection();
        ui->listWidget->setCurrentItem(nullptr);
    }
    ui->tPseudo->clear();
    ui->tPassword->clear();
    ui->chActif->setChecked(true);
    {
        const QSignalBlocker adminBlocker(ui->chAdmin);
        ui->chAdmin->setChecked(false);
    }
    showRole(Roles::name(Roles::Role::Validation));
    ui->tPseudo->setFocus();
    fillSocietes({});
}

void AccountsDialog::showError(const QString& text)
{
    UserPrompt::error(this, text);
}

void AccountsDialog::on_bModifier_clicked()
{
    const QString pseudo = ui->tPseudo->text();
    const QString password = ui->tPassword->text();
    if (pseudo.isEmpty() || (m_selectedId == 0 && password.isEmpty())) {
        showError(QStringLiteral("Vous devez remplir les champs « Identifiant » et « Mot de passe »."));
        return;
    }
    if (pseudoExists(pseudo, m_selectedId)) {
        showError(QStringLiteral("Cet identifiant est déjà utilisé..."));
        return;
    }

    const bool administrator = ui->chAdmin->isChecked();
    FieldMap data;
    data.insert(QStringLiteral("pseudo"), pseudo);
    // Left empty, the store keeps the current password.
    data.insert(QStringLiteral("password"), password);
    data.insert(QStringLiteral("administrator"), flag(administrator));
    data.insert(QStringLiteral("actif"), flag(ui->chActif->isChecked()));
    data.insert(QStringLiteral("societe_acces"), administrator ? QString() : selectedSocietes());
    data.insert(QStringLiteral("role"), ui->cRole->currentText());

    const bool saved
        = m_selectedId > 0 ? m_db->accounts().updateAcces(m_selectedId, data) : m_db->accounts().insertAcces(data) > 0;
    if (!saved) {
        // The details keep what was typed, password included, for another try.
        showError(m_db->lastError());
        return;
    }

    ui->tPassword->clear();
    ui->groupBox->hide();
    refreshList();
}

void AccountsDialog::on_bSupprimer_clicked()
{
    if (m_selectedId <= 0 || m_db->accounts().getAcces(m_selectedId).value(QStringLiteral("pseudo")) == adminPseudo)
        return;
    if (!m_db->accounts().deleteAcces(m_selectedId)) {
        showError(m_db->lastError());
        return;
    }
    m_selectedId = 0;
    ui->groupBox->hide();
    refreshList();
}

void AccountsDialog::on_bFermer_clicked()
{
    close();
}
