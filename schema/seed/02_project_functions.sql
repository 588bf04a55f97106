-- Project functions that users are appointed to per project.
INSERT INTO project_functions (id, name) VALUES (72, '删除项目');
INSERT INTO project_functions (id, name) VALUES (73, '修改项目');
INSERT INTO project_functions (id, name) VALUES (74, '改变项目状态');
INSERT INTO project_functions (id, name) VALUES (78, '设计费用管理');
INSERT INTO project_functions (id, name) VALUES (84, '项目计划管理');
INSERT INTO project_functions (id, name) VALUES (85, '项目权限分配');
INSERT INTO project_functions (id, name) VALUES (129, '查看项目');
INSERT INTO project_functions (id, name) VALUES (180, '项目文档归档');
