-- Work stages; each names the attribute that receives its person. Stage 1 is
-- the design stage (attribute 5, Required 5); 2 to 4 are the review stages.
INSERT INTO wstage (id, name, attrid, isspecsmapping) VALUES (1, '设计', 5, 1);
INSERT INTO wstage (id, name, attrid, isspecsmapping) VALUES (2, '校对', 9, 1);
INSERT INTO wstage (id, name, attrid, isspecsmapping) VALUES (3, '审核', 11, 1);
INSERT INTO wstage (id, name, attrid, isspecsmapping) VALUES (4, '审定', 10, 0);
INSERT INTO wstage (id, name, attrid, isspecsmapping) VALUES (5, '专业负责人', 13, 1);
INSERT INTO wstage (id, name, attrid, isspecsmapping) VALUES (6, '制图', 12, 1);
