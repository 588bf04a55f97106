-- Title-block attributes with their role codes (Required). Ids run from 1
-- without gaps, as the walkers over DrAttributes expect; each attribute owns
-- its column a<id>.
INSERT INTO attributes (id, name, dvalue, atype, required, length) VALUES (1, '项目名称', '未定义', 3, 1, 100);
INSERT INTO attributes (id, name, dvalue, atype, required, length) VALUES (2, '项目编号', '未定义', 3, 2, 50);
INSERT INTO attributes (id, name, dvalue, atype, required, length) VALUES (3, '子项名称', '未定义', 3, 3, 100);
INSERT INTO attributes (id, name, dvalue, atype, required, length) VALUES (4, '建设单位', '未定义', 3, 4, 100);
INSERT INTO attributes (id, name, dvalue, atype, required, length) VALUES (5, '设计人', '未定义', 3, 5, 50);
INSERT INTO attributes (id, name, dvalue, atype, required, length) VALUES (6, '图别', '未定义', 3, 6, 50);
INSERT INTO attributes (id, name, dvalue, atype, required, length) VALUES (7, '图号', '未定义', 3, 7, 50);
INSERT INTO attributes (id, name, dvalue, atype, required, length) VALUES (8, '图名', '未定义', 3, 8, 100);
INSERT INTO attributes (id, name, dvalue, atype, required, length) VALUES (9, '校对人', '未定义', 3, 9, 50);
INSERT INTO attributes (id, name, dvalue, atype, required, length) VALUES (10, '审定人', '未定义', 3, 10, 50);
INSERT INTO attributes (id, name, dvalue, atype, required, length) VALUES (11, '审核人', '未定义', 3, 11, 50);
INSERT INTO attributes (id, name, dvalue, atype, required, length) VALUES (12, '制图人', '未定义', 3, 12, 50);
INSERT INTO attributes (id, name, dvalue, atype, required, length) VALUES (13, '专业负责人', '未定义', 3, 13, 50);
INSERT INTO attributes (id, name, dvalue, atype, required, length) VALUES (14, '工程名称', '未定义', 3, 14, 100);
INSERT INTO attributes (id, name, dvalue, atype, required, length) VALUES (15, '条形码', ' ', 3, 90, 50);
INSERT INTO attributes (id, name, dvalue, atype, required, length) VALUES (16, '版本', '第 1 版', 3, 99, 50);
INSERT INTO attributes (id, name, dvalue, atype, required, length) VALUES (17, '比例', '1:100', 3, 100, 50);
INSERT INTO attributes (id, name, dvalue, atype, required, length) VALUES (18, '日期', '未定义', 3, 0, 50);

ALTER TABLE drattributes ADD a1 VARCHAR(200);
ALTER TABLE drattributes ADD a2 VARCHAR(200);
ALTER TABLE drattributes ADD a3 VARCHAR(200);
ALTER TABLE drattributes ADD a4 VARCHAR(200);
ALTER TABLE drattributes ADD a5 VARCHAR(200);
ALTER TABLE drattributes ADD a6 VARCHAR(200);
ALTER TABLE drattributes ADD a7 VARCHAR(200);
ALTER TABLE drattributes ADD a8 VARCHAR(200);
ALTER TABLE drattributes ADD a9 VARCHAR(200);
ALTER TABLE drattributes ADD a10 VARCHAR(200);
ALTER TABLE drattributes ADD a11 VARCHAR(200);
ALTER TABLE drattributes ADD a12 VARCHAR(200);
ALTER TABLE drattributes ADD a13 VARCHAR(200);
ALTER TABLE drattributes ADD a14 VARCHAR(200);
ALTER TABLE drattributes ADD a15 VARCHAR(200);
ALTER TABLE drattributes ADD a16 VARCHAR(200);
ALTER TABLE drattributes ADD a17 VARCHAR(200);
ALTER TABLE drattributes ADD a18 VARCHAR(200);
