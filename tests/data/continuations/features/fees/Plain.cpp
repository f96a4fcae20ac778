// A page continuing database work on whichever thread happens to be there.
void FeesPage::save(const Fee &fee)
{
    m_db.run([fee](SqlConnection &c) { FeeRepository(c).save(fee); })
        .onFailed([](const std::exception &e) { qWarning() << e.what(); });
}

QFuture<int> FeesPage::count()
{
    return m_db.run(&countFees).then([](int n) { return n + 1; });
}

void FeesPage::reload()
{
    onUi(m_db.run(&readFees)).then(whileAlive(this, [this](const Rows &rows) {
        show(rows);
        m_db.run(&readTotals)
            .onCanceled([] { qInfo() << "(gone"; });
    }));
}
