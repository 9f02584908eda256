#pragma once

#include <QWidget>

class ProgramState;
class QLineEdit;
class QPushButton;

// The group name page of the properties dialog: a new group, or a group renamed.
class GroupEditor : public QWidget
{
    Q_OBJECT
public:
    GroupEditor(ProgramState& state, QWidget* parent);

    void StartNew();
    // The group at `position`, its name selected for typing over.
    void StartRename(int position);
    void Clear();

    QLineEdit* groupNameEdit = nullptr;
    QPushButton* applyGroupButton = nullptr; // "Apply"

public Q_SLOTS:
    void applyGroupName();

Q_SIGNALS:
    // A group was added (`oldName` empty) or renamed; it is now at `position`.
    void named(int position, const QString& oldName, const QString& newName);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ProgramState& m_state;
    // The group renamed; -1 for a new one.
    int m_position = -1;
};
