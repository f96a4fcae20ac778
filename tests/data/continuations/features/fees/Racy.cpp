// A page continuing a database read the old way.
void FeesPage::load()
{
    m_db.run(&readFees).then(qApp, whileAlive(this, [this](const Rows &rows) { show(rows); }));
}
