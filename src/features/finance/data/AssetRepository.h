#pragma once

#include "features/finance/models/AssetModel.h"

class SqlConnection;

// Single-row writes of `assets`. Runs on the database worker; construct it
// inside a DatabaseHelper job. Errors reach the caller as AppError.
class AssetRepository {
public:
    explicit AssetRepository(SqlConnection &connection);

    // Plain insert under the model's id (a new one when it has none); returns
    // the id. An existing id fails on the primary key.
    QString addAsset(const AssetModel &asset);

    // Rewrites all 14 columns of the row with the model's id, so the model must
    // be a full copy of the stored row; returns the number of rows changed.
    int updateAsset(const AssetModel &asset);

private:
    SqlConnection &m_db;
};
