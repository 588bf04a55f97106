-- System-wide settings with their defaults. The installation fills the
-- company name and the notification host. dbLink has no row: the
-- installation's wizard page makes the choice, once; without the row the
-- catalog keeps one server.
INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('AuditCenter', '0');
INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('ServerIP', '127.0.0.1');
INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('ProjChildNumber', '0');
INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('ShowPaperSype', '0');
INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('ShowPrjNumber', '00');
INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('NoShowOnePrjName', '0');
INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('ShowBarCode', '0');
INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('DrawStampRuler', '0');
INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('BranchDeptLvl', '0');
INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('OnlyShowOwnerProject', '0');
INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('CompanyName', '');
INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('zMail', '');
INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('Zunro Bug Report Server', '');
INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('LogFile MaxSize', '30');
INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('Response After Reach MaxSize', '0');
INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('Is Auto Backup', '0');
INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('Auto Backup Dir', '');
INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('Auto Backup Period', '7');
INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('Auto Backup Date', '');
INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('Auto Backup Time', '');
INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('Is Auto Hot Backup', '0');
INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('Auto Hot Backup Dir', '');
INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('Server Dir', '');
INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('Default Server Dir', '');
INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('Task Notify Freq', '0');
INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('Clean Up Period', '30');
