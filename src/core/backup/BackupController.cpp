#include "core/backup/BackupController.h"

BackupController::BackupController(QObject *parent) : QObject(parent) {}
