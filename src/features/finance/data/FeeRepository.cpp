#include "features/finance/data/FeeRepository.h"

#include "core/database/SqlConnection.h"

FeeRepository::FeeRepository(SqlConnection &connection, QString schoolId)
    : m_db(connection), m_schoolId(std::move(schoolId))
{
}

void FeeRepository::ensureDefaultCategoriesExist()
{
}
