/*
 * Holds the state of the student form, for a new student or an edited one, and turns it into a
 * stored record. init() loads the school's settings, then the transport stops, and then either
 * suggests values for a new student or fills the form from the one given. Typed text lives in
 * m_texts and chosen values in members of their own; buildRecord() joins both. saveStudent()
 * checks the form, stores the picked files and writes the record in one transaction, each step
 * starting only when the one before has succeeded.
 */
#include "features/students/controllers/StudentRegistrationController.h"

#include <QDebug>
#include <QFileInfo>

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/media/StudentMediaService.h"
#include "core/utils/AppError.h"
#include "core/utils/InputRules.h"
#include "core/utils/WhileAlive.h"
#include "features/finance/data/FeeRepository.h"
#include "features/parents/data/ParentRepository.h"
#include "features/students/data/StudentRepository.h"
#include "features/transport/controllers/StopController.h"

using namespace Qt::StringLiterals;

namespace {

QString failureText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// Blank text gives an empty string, not an unset value, so the fields that buildRecord() passes
// through here are set even when nothing was typed.
StudentModel::Text trimmedOrNone(const QString &text)
{
    return text.trimmed();
}

} // namespace

StudentRegistrationController::StudentRegistrationController(DatabaseHelper &db, QObject *parent)
    : QObject(parent), m_db(db), m_schoolId(RecordConventions::kSchoolKey)
{
    // Every known field gets an entry with empty text before anything reads or sets one.
    for (const QString &field : textFields())
        m_texts.insert(field, QString());
    m_mediaSaver = [](const QString &file, const QString &id, const QString &category) {
        return onUi(StudentMediaService::processAndSaveImage(file, id, category))
            .then([](const std::optional<QString> &name) -> std::optional<QString> {
                // The store reports an oversized image by a special name. It is turned into no
                // name here, so saveStudent() has one kind of failure to test and does not record
                // that marker as a file.
                if (!name || *name == StudentMediaService::kTooLarge)
                    return std::nullopt;
                return name;
            });
    };
}

// The keys of m_texts. populateFields() and buildRecord() spell out the same keys, so a new field
// has to be added in all three places.
const QStringList &StudentRegistrationController::textFields()
{
    static const QStringList fields = {
        u"first_name"_s, u"last_name"_s, u"grade"_s, u"roll_no"_s, u"reg_no"_s, u"symbol_no"_s,
        u"batch"_s, u"house"_s, u"permanent_address"_s, u"temporary_address"_s, u"height"_s,
        u"weight"_s, u"blood_group"_s, u"religion"_s, u"ethnicity"_s, u"nationality"_s, u"eca_fee"_s};
    return fields;
}

void StudentRegistrationController::setText(const QString &field, const QString &value)
{
    // An unchanged value sends no signal, so a view that writes back the text it was just told of
    // does not start a loop.
    if (m_texts.value(field) == value)
        return;
    m_texts.insert(field, value);
    emit textChanged(field);
}

void StudentRegistrationController::setLoading(bool loading)
{
    m_isLoading = loading;
    emit changed();
}

// unwrap() makes the chain wait for the future a step returns, so the form is filled only after
// the settings and the stops have been dealt with.
QFuture<void> StudentRegistrationController::init(const std::optional<StudentModel> &student)
{
    return onUi(loadSchoolSettings())
        .then(whileAlive(this, [this] { return loadTransportStops(); }))
        .unwrap()
        .then(whileAlive(this, [this, student] {
            // Started but not waited for, like the calls below: init() can finish before the
            // recent students, the suggested values or the student's family have arrived.
            loadRecentStudents();
            if (!student) {
                autoGenerateNumbers();
                fetchAndSetHighestBatch();
            } else {
                // Set only after the settings are in, so the school's default grade and section
                // may already be in the form; populateFields() replaces both.
                m_isEditMode = true;
                populateFields(*student);
            }
        }));
}

QFuture<void> StudentRegistrationController::loadSchoolSettings()
{
    setLoading(true);
    const QString schoolId = m_schoolId;
    return onUi(m_db.run([schoolId](SqlConnection &c) { return StudentRepository(c, schoolId).getSchoolSettings(); }))
        .then(whileAlive(this, [this](const QVariantMap &settings) {
            m_schoolGrades = settings.value(u"grades"_s).toStringList();
            m_schoolSections = settings.value(u"sections"_s).toStringList();
            // Once edit mode is on, loading the settings again leaves the student's own grade and
            // section alone. An empty list changes nothing either.
            if (!m_isEditMode) {
                if (!m_schoolGrades.isEmpty())
                    setText(u"grade"_s, m_schoolGrades.first());
                if (!m_schoolSections.isEmpty())
                    m_selectedSection = m_schoolSections.first();
            }
            setLoading(false);
        }))
        .onFailed(whileAlive(this, [this](const std::exception &e) {
            // The failure ends here, so init() goes on to the stops and the rest with the lists it
            // has.
            setLoading(false);
            emit loadFailed(failureText(e));
        }));
}

QFuture<void> StudentRegistrationController::loadTransportStops()
{
    // Owned by this controller, so it is freed along with it if the fetch has not finished by
    // then.
    auto *stops = new StopController(m_schoolId, m_db, {}, this);
    return onUi(stops->fetchStops()).then(whileAlive(this, [this, stops] {
        m_transportStops = stops->stops();
        // Deletion waits for the event loop, so the object is not destroyed inside a continuation
        // of its own fetch.
        stops->deleteLater();
        emit changed();
    }));
}

QFuture<void> StudentRegistrationController::loadRecentStudents()
{
    const QString schoolId = m_schoolId;
    return onUi(m_db.run([schoolId](SqlConnection &c) { return StudentRepository(c, schoolId).getRecentStudents(5); }))
        .then(whileAlive(this, [this](const QList<StudentModel> &recent) {
            m_recentStudents = recent;
            emit changed();
        }))
        .onFailed(whileAlive(this, [](const std::exception &e) {
            // Only logged, because the form can be filled in and saved without this list.
            qWarning().noquote() << u"Could not load the recent students: "_s + failureText(e);
        }));
}

// The number is a suggestion: it can be typed over, and saveStudent() checks whatever the field
// holds for a new student. If the read fails, the field keeps its text.
QFuture<void> StudentRegistrationController::autoGenerateNumbers()
{
    const QString schoolId = m_schoolId;
    return onUi(m_db.run([schoolId](SqlConnection &c) { return StudentRepository(c, schoolId).generateNextRegNo(); }))
        .then(whileAlive(this, [this](const QString &next) {
            setText(u"reg_no"_s, next);
            emit changed();
        }))
        .onFailed(whileAlive(this, [](const std::exception &e) {
            qWarning().noquote() << u"Could not generate the registration number: "_s + failureText(e);
        }));
}

QFuture<void> StudentRegistrationController::fetchAndSetHighestBatch()
{
    const QString schoolId = m_schoolId;
    return onUi(m_db.run([schoolId](SqlConnection &c) { return StudentRepository(c, schoolId).getHighestBatchYear(); }))
        .then(whileAlive(this, [this](const std::optional<QString> &batch) {
            // With no batch stored so far, the field stays as it is.
            if (batch && !batch->isEmpty()) {
                setText(u"batch"_s, *batch);
                emit changed();
            }
        }))
        .onFailed(whileAlive(this, [](const std::exception &e) {
            qWarning().noquote() << u"Could not read the highest batch: "_s + failureText(e);
        }));
}

// The form is filled at once from the record; only the linked family needs a query and comes
// later.
QFuture<void> StudentRegistrationController::populateFields(const StudentModel &s)
{
    const QList<std::pair<QString, StudentModel::Text>> values = {
        {u"first_name"_s, s.firstName}, {u"last_name"_s, s.lastName}, {u"grade"_s, s.grade},
        {u"roll_no"_s, s.rollNo}, {u"reg_no"_s, s.regNo}, {u"symbol_no"_s, s.symbolNo},
        {u"batch"_s, s.batch}, {u"house"_s, s.house}, {u"permanent_address"_s, s.permanentAddress},
        {u"temporary_address"_s, s.temporaryAddress}, {u"height"_s, s.height}, {u"weight"_s, s.weight},
        {u"blood_group"_s, s.bloodGroup}, {u"religion"_s, s.religion}, {u"ethnicity"_s, s.ethnicity},
        {u"nationality"_s, s.nationality}, {u"eca_fee"_s, s.ecaFee}};
    for (const auto &[field, value] : values)
        setText(field, orText(value));
    m_selectedGender = s.gender;
    // A student without a section gets the school's first one, or "A" when the school lists none,
    // and a save then stores that choice.
    m_selectedSection = s.section ? *s.section : (m_schoolSections.isEmpty() ? u"A"_s : m_schoolSections.first());
    const QString stop = orText(s.busStop);
    // A stored text "null" counts as no stop, just like an empty one.
    m_selectedBusStopId = (stop.isEmpty() || stop == u"null"_s) ? std::nullopt : std::optional<QString>(stop);
    if (!s.dobBs.isEmpty()) {
        // The first 10 characters are taken as the date, so "2015-04-09T00:00:00" is read as
        // 2015-04-09. Text that is not a date is logged and leaves the chosen date alone.
        const QDate date = QDate::fromString(s.dobBs.left(10), Qt::ISODate);
        if (date.isValid())
            m_selectedDob = date;
        else
            qWarning().noquote() << u"Date Error: not a date: "_s + s.dobBs;
    }
    emit changed();

    const QString parentId = orText(s.parentId);
    return onUi(m_db.run([](SqlConnection &c) { return ParentRepository(c).searchParents(QString()); }))
        .then(whileAlive(this, [this, parentId](const QList<ParentModel> &families) {
            // The family is found by id among the search results. Without a match the link stays
            // as it was, and formProblems() stops a save for as long as none is set.
            for (const ParentModel &family : families) {
                if (family.id == parentId) {
                    m_linkedParent = family;
                    break;
                }
            }
            emit changed();
        }))
        .onFailed(whileAlive(this, [this](const std::exception &e) {
            qWarning().noquote() << u"Could not read the student's family: "_s + failureText(e);
            emit changed();
        }));
}

// No value is returned both when the pick was taken and when nothing was chosen, in which case an
// earlier pick stays. Only a file over the limit gives a text, and it does not replace the earlier
// pick either. A file of exactly kMaxPickBytes is still taken.
std::optional<QString> StudentRegistrationController::takePick(const QString &file, bool document)
{
    if (file.isEmpty())
        return std::nullopt;
    if (QFileInfo(file).size() > kMaxPickBytes)
        return u"TOO_LARGE"_s;
    (document ? m_pickedDocument : m_pickedPhoto) = file;
    emit changed();
    return std::nullopt;
}

std::optional<QString> StudentRegistrationController::pickImage()
{
    // The argument tells the picker whether a document is wanted. With no picker set, the empty
    // name makes takePick() change nothing.
    return takePick(m_filePicker ? m_filePicker(false) : QString(), false);
}

std::optional<QString> StudentRegistrationController::pickDocument()
{
    return takePick(m_filePicker ? m_filePicker(true) : QString(), true);
}

void StudentRegistrationController::setLinkedParent(const std::optional<ParentModel> &parent)
{
    m_linkedParent = parent;
    emit changed();
}

void StudentRegistrationController::setSelectedBusStopId(const std::optional<QString> &id)
{
    m_selectedBusStopId = id;
    emit changed();
}

void StudentRegistrationController::setSelectedGender(const QString &gender)
{
    m_selectedGender = gender;
    emit changed();
}

void StudentRegistrationController::setSelectedSection(const QString &section)
{
    m_selectedSection = section;
    emit changed();
}

void StudentRegistrationController::setSelectedDob(const std::optional<QDate> &date)
{
    // An unset date is allowed; buildRecord() writes it as empty text.
    m_selectedDob = date;
    emit changed();
}

// Needs a linked parent, which it reads without a test: saveStudent() gets here only after
// formProblems() has found one. The key and the file names are passed in because they are settled
// during the save and are not part of the form.
StudentModel StudentRegistrationController::buildRecord(const QString &key, const std::optional<StudentModel> &editing,
                                                        const StudentModel::Text &photo,
                                                        const StudentModel::Text &document) const
{
    StudentModel r;
    r.id = key;
    r.parentId = m_linkedParent->id;
    // An edited student keeps the school it was stored under; this controller's school is used for
    // a new one, or where none was stored.
    r.schoolId = editing && editing->schoolId ? *editing->schoolId : m_schoolId;
    r.firstName = text(u"first_name"_s).trimmed();
    r.lastName = text(u"last_name"_s).trimmed();
    r.gender = m_selectedGender;
    // The form that populateFields() reads back, for example 2015-04-09.
    r.dobBs = m_selectedDob ? m_selectedDob->toString(u"yyyy-MM-dd"_s) : QString();
    r.updatedAt = RecordConventions::nowTimestamp();
    // A new student starts as active. The form does not change the status of an edited one;
    // StudentListController::updateStatus() does that.
    r.status = editing ? editing->status : u"active"_s;
    r.photoPath = photo;
    r.dobDocPath = document;
    r.grade = text(u"grade"_s).trimmed();
    r.section = m_selectedSection;
    r.busStop = m_selectedBusStopId;
    r.rollNo = trimmedOrNone(text(u"roll_no"_s));
    r.regNo = trimmedOrNone(text(u"reg_no"_s));
    r.symbolNo = trimmedOrNone(text(u"symbol_no"_s));
    r.batch = trimmedOrNone(text(u"batch"_s));
    r.house = trimmedOrNone(text(u"house"_s));
    r.permanentAddress = trimmedOrNone(text(u"permanent_address"_s));
    r.temporaryAddress = trimmedOrNone(text(u"temporary_address"_s));
    r.height = trimmedOrNone(text(u"height"_s));
    r.weight = trimmedOrNone(text(u"weight"_s));
    r.bloodGroup = trimmedOrNone(text(u"blood_group"_s));
    r.religion = trimmedOrNone(text(u"religion"_s));
    r.ethnicity = trimmedOrNone(text(u"ethnicity"_s));
    r.nationality = trimmedOrNone(text(u"nationality"_s));
    r.ecaFee = trimmedOrNone(text(u"eca_fee"_s));
    // Kept as a plain figure ("1,500" is stored as 1500), as an import keeps it.
    if (r.ecaFee)
        if (const std::optional<Decimal> fee = InputRules::parseNumber(*r.ecaFee))
            r.ecaFee = fee->toPlainText();
    if (editing) {
        // Nothing in the form sets these, so they are carried over from the student being edited;
        // otherwise updateStudent() would be given a record without them.
        r.admissionDate = editing->admissionDate;
        r.remarks = editing->remarks;
        r.exitDate = editing->exitDate;
        r.importBatchId = editing->importBatchId;
    }
    return r;
}

// Gathers the problems instead of stopping at the first, so saveStudent() can show them together.
// A blank fee is allowed.
QStringList StudentRegistrationController::formProblems() const
{
    QStringList problems;
    if (!m_linkedParent)
        problems << u"Please link a parent account"_s;
    // A fee that is not a number would be billed as nothing.
    const QString fee = text(u"eca_fee"_s).trimmed();
    if (!fee.isEmpty())
        if (const std::optional<QString> problem = InputRules::moneyError(u"ECA Fee"_s, fee))
            problems << *problem;
    return problems;
}

// Reports through the callbacks: a problem in the form calls onError at once, a later failure
// calls it from the end of the chain. The returned future finishes normally in both cases, so it
// does not tell whether the student was saved.
QFuture<void> StudentRegistrationController::saveStudent(std::function<void(const QString &)> onError,
                                                         std::function<void()> onSuccess,
                                                         const std::optional<StudentModel> &editing)
{
    if (const QStringList problems = formProblems(); !problems.isEmpty()) {
        onError(problems.join(u' '));
        return QtFuture::makeReadyFuture();
    }
    setLoading(true);

    struct Save {
        QString key;
        StudentModel::Text photo;
        StudentModel::Text document;
    };
    // Shared by steps that run after this method has returned: the store steps write the file
    // names into it and the last step reads them.
    auto save = std::make_shared<Save>();
    // Settled before any file is stored, because the files are stored under this id and the record
    // must carry the same one.
    save->key = editing ? editing->id : RecordConventions::newUuid();
    if (editing) {
        // Without a new pick, the stored reference is written back unchanged.
        save->photo = editing->photoPath;
        save->document = editing->dobDocPath;
    }
    const bool create = !editing;
    const QString schoolId = m_schoolId;
    const QString regNo = text(u"reg_no"_s).trimmed();
    const QString takenText = u"Registration Number already taken!"_s;

    // A file that cannot be stored stops the save, so a stored reference is
    // never replaced by nothing.
    auto store = [this, save](const QString &file, const QString &category, StudentModel::Text Save::*target) -> QFuture<void> {
        // Nothing was picked, so the reference already in save stays and the chain goes on.
        if (file.isEmpty())
            return QtFuture::makeReadyFuture();
        if (!m_mediaSaver)
            return QtFuture::makeExceptionalFuture(std::make_exception_ptr(
                AppError(u"The media store is not available, so the file could not be stored."_s)));
        // target points to the member of Save to fill, which lets the same steps serve both the
        // photo and the document.
        return onUi(m_mediaSaver(file, save->key, category))
            .then(whileAlive(this, [save, target, category](const std::optional<QString> &name) {
            if (!name || name->isEmpty())
                throw AppError(category == u"profiles"_s ? u"The photo could not be stored. Nothing was saved."_s
                                                         : u"The document could not be stored. Nothing was saved."_s);
            (*save).*target = *name;
        }));
    };

    // Done first, so that a number already taken stops a new student before any file is stored. An
    // edit goes on at once with a finished future.
    QFuture<void> check = create ? m_db.run([schoolId, regNo, takenText](SqlConnection &c) {
        if (StudentRepository(c, schoolId).regNoExists(regNo))
            throw AppError(takenText);
    })
                                 : QtFuture::makeReadyFuture();
    // Copied now, so a pick made while the save is running does not change which files this save
    // stores.
    const QString photoFile = m_pickedPhoto;
    const QString documentFile = m_pickedDocument;
    return onUi(check).then(whileAlive(this, [store, photoFile] {
        return store(photoFile, u"profiles"_s, &Save::photo);
    }))
        .unwrap()
        .then(whileAlive(this, [store, documentFile] {
            // An exception in an earlier step skips this one and the write, and lands in the
            // handler at the end.
            return store(documentFile, u"documents"_s, &Save::document);
        }))
        .unwrap()
        .then(whileAlive(this, [this, save, editing, create, schoolId, regNo, takenText] {
            // Built only here, when the names of both files are known.
            const StudentModel record = buildRecord(save->key, editing, save->photo, save->document);
            // The number check runs again inside the write, and the student and
            // the admission bill commit together or not at all.
            return m_db.transaction([record, create, schoolId, regNo, takenText](SqlConnection &c) {
                StudentRepository students(c, schoolId);
                if (create) {
                    if (students.regNoExists(regNo))
                        throw AppError(takenText);
                    students.registerStudent(record);
                    FeeRepository(c, schoolId).createInitialAdmissionInvoice(record);
                } else if (students.updateStudent(record) == 0) {
                    throw AppError(u"This student no longer exists; nothing was saved."_s);
                }
            });
        }))
        .unwrap()
        .then(whileAlive(this, [this, onSuccess] {
            // The form is cleared before onSuccess() runs, so a callback that reads the controller
            // finds the names, the family and the picked files already gone.
            resetForm();
            onSuccess();
            setLoading(false);
        }))
        .onFailed(whileAlive(this, [this, onError](const std::exception &e) {
            // The form is not cleared on a failure, so the user can correct the entry and save
            // again.
            onError(failureText(e));
            setLoading(false);
        }));
}

// Clears the names, the registration number, the family and the picked files. Grade, section,
// batch, date of birth and the other values stay as they were for the next entry.
void StudentRegistrationController::resetForm()
{
    setText(u"first_name"_s, {});
    setText(u"last_name"_s, {});
    setText(u"reg_no"_s, {});
    m_linkedParent.reset();
    m_pickedPhoto.clear();
    m_pickedDocument.clear();
    emit changed();
    // Asks for a fresh number, since the one just saved is now in use. Neither this nor the recent
    // list is waited for.
    autoGenerateNumbers();
    loadRecentStudents();
}
