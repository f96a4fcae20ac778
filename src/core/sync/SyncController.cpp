#include "core/sync/SyncController.h"

SyncController::SyncController(QObject *parent) : QObject(parent) {}
