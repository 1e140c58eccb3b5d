#pragma once

#include "db/components/TIBDatabase.h"
#include "db/components/TStrings.h"
#include "db/firebird/Statement.h"

#include <memory>
#include <vector>

class TField;
class TIBTransaction;

// An editable dataset with cached updates: rows inserted and posted stay in
// the update cache until ApplyUpdates runs InsertSQL for each of them, with
// every parameter bound to the field object of the same name.
class TIBDataSet : public DataSetLink {
public:
    TIBDataSet(TIBDatabase* database, TIBTransaction* transaction);
    ~TIBDataSet() override;

    TStrings SelectSQL;
    TStrings InsertSQL;
    // Kept with the dataset; this program never modifies, deletes or refreshes.
    TStrings ModifySQL;
    TStrings DeleteSQL;
    TStrings RefreshSQL;
    bool CachedUpdates = true;
    int BufferChunks = 1000;
    bool ParamCheck = true;
    bool UniDirectional = false;

    // Opens the dataset; SelectSQL runs when its rows are first needed, and
    // every field object must then name one of its columns.
    void Open();
    void Close() noexcept;
    bool Active() const { return m_active; }
    // The rows the select returned and the rows posted since.
    int RecordCount();
    // Starts a new blank row; the field objects may be written until Post.
    void Insert();
    // Keeps the new row in the update cache; sends nothing.
    void Post();
    // Sends every cached row; a row the server refuses stays cached and the
    // error is thrown.
    void ApplyUpdates();
    int pendingUpdates() const { return int(m_pending.size()); }

    TField& FieldByName(const QString& name);
    const std::vector<TField*>& Fields() const { return m_fields; }

    void closeForDisconnect() noexcept override { Close(); }
    void forgetDatabase() noexcept override;
    void forgetTransaction() noexcept override;

private:
    // A field object joins its dataset, leaves it, and may be written only
    // while the dataset inserts a row.
    friend class TField;
    void addField(TField* field) { m_fields.push_back(field); }
    void removeField(TField* field);
    void checkInserting(const QString& fieldName) const;

    void runSelect();

    TIBDatabase* m_database;
    TIBTransaction* m_transaction;
    std::vector<TField*> m_fields;
    std::unique_ptr<Statement> m_select;
    bool m_selected = false;
    std::vector<std::vector<SqlValue>> m_pending;
    int m_recordCount = 0;
    bool m_active = false;
    bool m_inserting = false;
};
