-- Reference rows the programs expect to exist.

-- The five built-in file states (the five smallest keys, flag 0). Check-in
-- writes state 1; state 4 leaves a drawing out of the drawing lists.
INSERT INTO filestate (filestateid, fsname, fsbz, flag) VALUES (1, '设计中', '设计', 0);
INSERT INTO filestate (filestateid, fsname, fsbz, flag) VALUES (2, '校审中', '校审', 0);
INSERT INTO filestate (filestateid, fsname, fsbz, flag) VALUES (3, '已批准', '批准', 0);
INSERT INTO filestate (filestateid, fsname, fsbz, flag) VALUES (4, '已作废', '作废', 0);
INSERT INTO filestate (filestateid, fsname, fsbz, flag) VALUES (5, '已归档', '归档', 0);

-- Sheet prices in yuan, read by position in id order A0..A4.
INSERT INTO papercost (id, papertype, costing) VALUES (1, 'A0', 20.0);
INSERT INTO papercost (id, papertype, costing) VALUES (2, 'A1', 10.0);
INSERT INTO papercost (id, papertype, costing) VALUES (3, 'A2', 5.0);
INSERT INTO papercost (id, papertype, costing) VALUES (4, 'A3', 2.5);
INSERT INTO papercost (id, papertype, costing) VALUES (5, 'A4', 1.0);

-- The bar-code serial counter: one row, id 1.
INSERT INTO code_rule (id, newvalue) VALUES (1, '0');

-- The default filter basis of generated reference drawings.
INSERT INTO xr_gist (id, name, number) VALUES (1, '默认', 'XG000000');

-- The design phases a project is planned in, in the order they follow.
INSERT INTO design_phase (dpid, phase_name) VALUES (1, '方案设计');
INSERT INTO design_phase (dpid, phase_name) VALUES (2, '初步设计');
INSERT INTO design_phase (dpid, phase_name) VALUES (3, '施工图设计');
