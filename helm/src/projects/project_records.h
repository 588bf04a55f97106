#pragma once
// Single project records as the project dialogs, the design-fee dialog, the
// project tree and the statistics pages read and change them. Each call opens
// a connection of its own and releases it before it returns.
#include <string>
#include <vector>

#include "dbops/sql/row_guard.h"

namespace helm {

// 1 when the user is the project's manager or organizer; 0 when not, or on failure.
int isPrjManagerOrOrganizer(int userId, int projectId);

// The project's client, name and number and its fee totals (NULL reads as 0),
// each text whole. 1, also for an unknown project, whose outputs stay as they
// were; 0 when the connection or the statement fails.
int getPrjAtt(int projectId, std::string& client, std::string& name, std::string& number,
              double& charge, double& nocharge);

// Appends "id^amount^recorder^date" per payment by date, the amount in ten
// thousand yuan with six decimals; a recorder without a users row gives an
// empty name. 1; 0 on failure (rows appended before a failed name lookup stay).
int getAccounts(int projectId, std::vector<std::string>& rows);

// Sets the status of every project, in one transaction, when the project the
// user confirmed the change for still has the status from, as read before the
// question: Unchanged when stored; Changed, nothing stored, when another
// workstation changed that status meanwhile; Failed, nothing stored, when the
// connection or an update fails.
dbops::RowCheck changePrjStates(int projectId, int from, const std::vector<int>& projectIds, int status);

// 1 when the stored project does not carry all four values (the organizer by
// first name); 0 when it does, or on failure.
int isSamePrjRecord(int projectId, std::string number, std::string name, std::string client,
                    std::string organizerName);

}  // namespace helm
