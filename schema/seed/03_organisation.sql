-- The organisation a new catalog starts with: one department, the five
-- specialities looked up by name, the system managers' role and the
-- administrator. zunro-initdb stores the administrator's password hash.
INSERT INTO department (id, name, pid) VALUES (1, '设计院', 0);

INSERT INTO specialities (id, name, symbol) VALUES (1, '建筑', 'JS');
INSERT INTO specialities (id, name, symbol) VALUES (2, '结构', 'GS');
INSERT INTO specialities (id, name, symbol) VALUES (3, '给排水', 'SS');
INSERT INTO specialities (id, name, symbol) VALUES (4, '电气', 'DS');
INSERT INTO specialities (id, name, symbol) VALUES (5, '暖通', 'NS');

-- Role 1 is the system managers' role and carries every right.
INSERT INTO roles (id, name, remark) VALUES (1, '系统管理员', '系统管理员角色，不能删除');
INSERT INTO role_right (roleid, rightid) SELECT 1, id FROM rights;

INSERT INTO users (userid, firstname, lastname, pswd, loginname, email, phone1, phone2, address, department, specialty, priority)
  VALUES (1, '系统管理员', '', NULL, 'admin', '', '', '', '', 1, 0, 1);
INSERT INTO role_user (roleid, userid) VALUES (1, 1);
INSERT INTO userrights (userid, actionid) VALUES (1, 1);
