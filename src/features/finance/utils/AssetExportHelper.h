#pragma once

#include <QList>
#include <QStringList>

#include "features/finance/models/AssetModel.h"

// The rows of the asset registry's export bar. Safe on any thread.
namespace AssetExportHelper {

const QStringList &headers();
// Nine cells per asset in header order, always at the purchase price (also
// for sold rows), the date up to its "T", "N/A" for a missing location.
QList<QStringList> mapAssetsToData(const QList<AssetModel> &assets);

} // namespace AssetExportHelper
