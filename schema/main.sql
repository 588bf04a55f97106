-- Main catalog of the system, in the portable dialect: one statement per ';'.
-- Identifiers are lower case; statements may spell them in any case.
-- Column kinds decide the variant type a reader sees: INTEGER -> VT_I4,
-- FLOAT -> VT_R8, DATETIME -> VT_DATE, VARCHAR -> VT_BSTR, BLOB -> bytes.
-- Text widths are documentation only: neither engine refuses a longer text
-- (the callers check their own limits in GBK bytes).
-- Keys are declared primary keys so that two writers taking the same
-- "largest plus one" collide loudly; no foreign keys are declared.
-- See SCHEMA.md for the reasoning behind kinds, orders and defaults.

-- 1. Organisation and rights ------------------------------------------------

CREATE TABLE users (
  userid INT NOT NULL PRIMARY KEY,
  firstname VARCHAR(50),
  lastname VARCHAR(50),
  pswd VARCHAR(255),
  loginname VARCHAR(50),
  email VARCHAR(100),
  phone1 VARCHAR(50),
  phone2 VARCHAR(50),
  address VARCHAR(255),
  department INTEGER,
  specialty INTEGER,
  priority INTEGER
);

CREATE TABLE department (
  id INT NOT NULL PRIMARY KEY,
  name VARCHAR(100),
  pid INTEGER
);

CREATE TABLE specialities (
  id INT NOT NULL PRIMARY KEY,
  name VARCHAR(50),
  symbol VARCHAR(20)
);

CREATE TABLE user_specialities (
  userid INT NOT NULL,
  specialty INT NOT NULL,
  PRIMARY KEY (userid, specialty)
);

CREATE TABLE roles (
  id INT NOT NULL PRIMARY KEY,
  name VARCHAR(100),
  remark VARCHAR(255)
);

CREATE TABLE role_user (
  roleid INT NOT NULL,
  userid INT NOT NULL,
  PRIMARY KEY (roleid, userid)
);

CREATE TABLE rights (
  id INT NOT NULL PRIMARY KEY,
  name VARCHAR(100),
  pid INTEGER,
  remark VARCHAR(255)
);

CREATE TABLE role_right (
  roleid INTEGER,
  rightid INTEGER
);

CREATE TABLE groups (
  id INT NOT NULL PRIMARY KEY,
  name VARCHAR(100),
  remark VARCHAR(255)
);

CREATE TABLE group_role (
  groupid INTEGER,
  roleid INTEGER
);

-- Positional: userid, actionid.
CREATE TABLE userrights (
  userid INTEGER,
  actionid INTEGER
);

CREATE TABLE project_functions (
  id INT NOT NULL PRIMARY KEY,
  name VARCHAR(100)
);

CREATE TABLE project_rights (
  pid INT NOT NULL,
  userid INT NOT NULL,
  funid INT NOT NULL,
  PRIMARY KEY (pid, userid, funid)
);

-- 2. Projects -----------------------------------------------------------------

CREATE TABLE projects (
  id INT NOT NULL PRIMARY KEY,
  name VARCHAR(255),
  prjnumber VARCHAR(100),
  pstatus INTEGER,
  manager INTEGER,
  begintime DATETIME,
  builderunit VARCHAR(255),
  organizer INTEGER,
  type INTEGER,
  charge NUMERIC(18,2),
  nocharge NUMERIC(18,2),
  uplevels INTEGER,
  downlevels INTEGER,
  upfloor FLOAT,
  downfloor FLOAT,
  uparea FLOAT,
  downarea FLOAT,
  marks VARCHAR(2000),
  basetype INTEGER,
  structtype INTEGER,
  db_status INTEGER,
  db_sn VARCHAR(100),
  prjchildnumber VARCHAR(100),
  md_status INTEGER,
  md_sn VARCHAR(100)
);

CREATE TABLE project_levels (
  ccode INTEGER,
  pcode INTEGER,
  name VARCHAR(255),
  flag INTEGER
);
-- The tree walks look a project up by its own code and by its parent's.
CREATE INDEX IF NOT EXISTS project_levels_ccode ON project_levels (ccode);
CREATE INDEX IF NOT EXISTS project_levels_pcode ON project_levels (pcode);

CREATE TABLE projecttype (
  id INT NOT NULL PRIMARY KEY,
  name VARCHAR(100)
);

CREATE TABLE basetype (
  id INT NOT NULL PRIMARY KEY,
  name VARCHAR(100)
);

CREATE TABLE structtype (
  id INT NOT NULL PRIMARY KEY,
  name VARCHAR(100)
);

-- Positional: id and name are the first two columns.
CREATE TABLE wstage (
  id INT NOT NULL PRIMARY KEY,
  name VARCHAR(50),
  attrid INTEGER,
  isspecsmapping INTEGER
);

CREATE TABLE assign (
  pid INTEGER,
  userid INTEGER,
  wid INTEGER,
  specialty INTEGER,
  remark VARCHAR(255)
);

CREATE TABLE project_departments (
  pid INTEGER,
  departmentid INTEGER,
  remark VARCHAR(255)
);

CREATE TABLE project_account (
  id INT NOT NULL,
  pid INT NOT NULL,
  dtime DATETIME,
  money NUMERIC(18,2),
  userid INTEGER,
  PRIMARY KEY (id, pid)
);

CREATE TABLE plan_details (
  id INT NOT NULL,
  dpid INT NOT NULL,
  design_task VARCHAR(255) NOT NULL,
  start_date DATETIME,
  end_date DATETIME,
  period INTEGER,
  task_spec VARCHAR(255),
  task_leader VARCHAR(255),
  remarks VARCHAR(2000),
  PRIMARY KEY (id, dpid, design_task)
);

CREATE TABLE plan_summary (
  id INT NOT NULL,
  dpid INT NOT NULL,
  technique VARCHAR(2000),
  quality_goal VARCHAR(2000),
  examinator VARCHAR(255),
  remarks VARCHAR(2000),
  notify_date INTEGER,
  PRIMARY KEY (id, dpid)
);

CREATE TABLE design_phase (
  dpid INT NOT NULL PRIMARY KEY,
  phase_name VARCHAR(100)
);

CREATE TABLE doccatalogs (
  cid INT NOT NULL PRIMARY KEY,
  pid INTEGER,
  pcid INTEGER,
  name VARCHAR(255),
  flag INTEGER
);

CREATE TABLE docfiles (
  fid INT NOT NULL PRIMARY KEY,
  cid INTEGER,
  name VARCHAR(255),
  created_by INTEGER,
  created_date DATETIME,
  filesize INTEGER,
  fblob BLOB
);

-- 3. Drawings and versions ----------------------------------------------------

CREATE TABLE drfiles (
  fid INT NOT NULL PRIMARY KEY,
  name VARCHAR(255),
  fileext VARCHAR(20),
  filetype INTEGER,
  shelftype INTEGER,
  pid INTEGER,
  spec INTEGER,
  wstage INTEGER,
  lastversion INTEGER,
  create_by INTEGER,
  cowner INTEGER,
  create_date DATETIME,
  modified_date DATETIME,
  archive_date DATETIME,
  srcfid INTEGER,
  cadversion VARCHAR(50),
  filestateid INTEGER,
  paperstyleid INTEGER,
  englihtname VARCHAR(255),
  msgid INTEGER
);

CREATE TABLE drfilehistory (
  fid INT NOT NULL,
  version INT NOT NULL,
  actdate DATETIME,
  currentuid INTEGER,
  nextuid INTEGER,
  wid INTEGER,
  comment VARCHAR(2000),
  remark VARCHAR(2000),
  dwgsize VARCHAR(20),
  filesize INTEGER,
  security INTEGER,
  oid INTEGER,
  fblob BLOB,
  PRIMARY KEY (fid, version)
);

CREATE TABLE drsrcfiles (
  id INT NOT NULL PRIMARY KEY,
  updatedate DATETIME,
  dbsvr_ip VARCHAR(100),
  filesize INTEGER,
  srcfblob BLOB
);

-- The fixed columns come first (walkers take "all columns less three" as the
-- attribute columns); the a<id> columns are added and dropped at run time.
CREATE TABLE drattributes (
  fid INT NOT NULL PRIMARY KEY,
  sid INTEGER,
  pid INTEGER
);

CREATE TABLE drfilexref (
  id INT NOT NULL PRIMARY KEY,
  fid INTEGER,
  version INTEGER,
  type VARCHAR(20),
  filepath VARCHAR(512),
  filesize INTEGER,
  flag INTEGER,
  fblob BLOB
);

CREATE TABLE drxrefoptimize (
  id INT NOT NULL PRIMARY KEY,
  fid INTEGER,
  version INTEGER,
  xrefid INTEGER,
  name VARCHAR(512),
  flag INTEGER
);

CREATE TABLE drtempfiles (
  id INT NOT NULL PRIMARY KEY,
  uid INTEGER,
  pid INTEGER,
  fname VARCHAR(512),
  created_date DATETIME,
  srcfblob BLOB
);

-- Positional: filestateid, fsname, fsbz, flag.
CREATE TABLE filestate (
  filestateid INT NOT NULL PRIMARY KEY,
  fsname VARCHAR(50),
  fsbz VARCHAR(255),
  flag INTEGER
);

CREATE TABLE security (
  fid INTEGER,
  userid INTEGER,
  flag INTEGER,
  ctr_time DATETIME
);

CREATE TABLE batchprnstat (
  fid INTEGER,
  uid INTEGER,
  papercount INTEGER,
  papersize VARCHAR(50),
  printername VARCHAR(255),
  printtime DATETIME
);

CREATE TABLE papercost (
  id INT NOT NULL PRIMARY KEY,
  papertype VARCHAR(10),
  costing FLOAT
);

CREATE TABLE code_rule (
  id INT NOT NULL PRIMARY KEY,
  newvalue VARCHAR(20)
);

CREATE TABLE doc4dwg (
  id INT NOT NULL PRIMARY KEY,
  doc_fid INTEGER,
  dwg_fid INTEGER,
  created_date DATETIME,
  doc_type INTEGER
);

CREATE TABLE lenddwgfiles (
  msgid INTEGER,
  fid INTEGER,
  userid INTEGER
);

-- 4. Title-block templates and attributes -----------------------------------

CREATE TABLE attributes (
  id INT NOT NULL PRIMARY KEY,
  name VARCHAR(100),
  dvalue VARCHAR(200),
  atype INTEGER,
  required INTEGER,
  length INTEGER
);

CREATE TABLE specialty_details (
  id INT NOT NULL PRIMARY KEY,
  specialty INTEGER,
  aid INTEGER,
  name VARCHAR(200),
  flag INTEGER
);

CREATE TABLE stemplates (
  sid INT NOT NULL PRIMARY KEY,
  sname VARCHAR(100),
  description VARCHAR(255),
  tag INTEGER,
  sfid INTEGER,
  pid INTEGER
);

CREATE TABLE stattribute (
  sid INT NOT NULL,
  aid INT NOT NULL,
  -- the attribute's whole grab list ("3,7"): a value grabbed from several
  -- texts finds all of them again
  handle VARCHAR(100),
  dvalue VARCHAR(200),
  PRIMARY KEY (sid, aid)
);

-- Per paper size 0..4 (A0..A4): title block, its placement record, seal and
-- its placement record.
CREATE TABLE stfiles (
  id INT NOT NULL PRIMARY KEY,
  sstp0 BLOB, spt0 BLOB, lstp0 BLOB, lpt0 BLOB,
  sstp1 BLOB, spt1 BLOB, lstp1 BLOB, lpt1 BLOB,
  sstp2 BLOB, spt2 BLOB, lstp2 BLOB, lpt2 BLOB,
  sstp3 BLOB, spt3 BLOB, lstp3 BLOB, lpt3 BLOB,
  sstp4 BLOB, spt4 BLOB, lstp4 BLOB, lpt4 BLOB
);

-- Positional (read with select *): eleven columns in this order.
CREATE TABLE stconfig (
  id INT NOT NULL PRIMARY KEY,
  sfid INTEGER,
  dwgflag INTEGER,
  stleft INTEGER,
  stright INTEGER,
  sttop INTEGER,
  stbottom INTEGER,
  stinside INTEGER,
  stoutside INTEGER,
  stposition INTEGER,
  sttexttype INTEGER
);

CREATE TABLE companyname (
  id INTEGER,
  companyname VARCHAR(255),
  stampid INTEGER
);

CREATE TABLE dwgliststamp (
  id INT NOT NULL PRIMARY KEY,
  name VARCHAR(255),
  remark VARCHAR(255),
  recordnum INTEGER,
  recordhight FLOAT,
  pagenum INTEGER,
  fblob BLOB
);

CREATE TABLE dwglistdrawdata (
  id INT NOT NULL PRIMARY KEY,
  stampid INTEGER,
  objtype VARCHAR(100),
  objdata VARCHAR(4000),
  objvalueid INTEGER
);

CREATE TABLE dwgliststampatt (
  id INT NOT NULL PRIMARY KEY,
  name VARCHAR(127),
  dwgrcd INTEGER
);

CREATE TABLE oldstamp (
  id INT NOT NULL PRIMARY KEY,
  name VARCHAR(100),
  stamp_size INTEGER,
  create_date VARCHAR(50),
  xorigin FLOAT,
  yorigin FLOAT,
  xdist FLOAT,
  ydist FLOAT,
  remarks VARCHAR(255),
  scale FLOAT,
  frame_is_pline INTEGER,
  attrname_is_exploded INTEGER,
  min_attr_number INTEGER
);

CREATE TABLE oldstattributes (
  id INT NOT NULL PRIMARY KEY,
  oid INTEGER,
  aid INTEGER,
  attri_name VARCHAR(100),
  attri_name_x1 FLOAT,
  attri_name_y1 FLOAT,
  attri_name_x2 FLOAT,
  attri_name_y2 FLOAT,
  attri_value_x1 FLOAT,
  attri_value_y1 FLOAT,
  attri_value_x2 FLOAT,
  attri_value_y2 FLOAT,
  is_proj_key INTEGER,
  is_stamp_key INTEGER
);

-- 5. Messages and check/review ----------------------------------------------

-- Positional: msgid, subject, suid, msg, zu_time, delflag, zu_type.
CREATE TABLE ztmsg (
  msgid INT NOT NULL PRIMARY KEY,
  subject VARCHAR(255),
  suid INTEGER,
  msg VARCHAR(4000),
  zu_time DATETIME,
  delflag INTEGER,
  zu_type INTEGER
);

CREATE TABLE ztmsg_files (
  id INT NOT NULL PRIMARY KEY,
  msgid INTEGER,
  filename VARCHAR(255),
  fblob BLOB
);

-- Positional: msgid, uid, treated, delflag, backflag.
CREATE TABLE groupmsgtab (
  msgid INTEGER,
  uid INTEGER,
  treated INTEGER,
  delflag INTEGER,
  backflag INTEGER DEFAULT 0
);

CREATE TABLE intermsg (
  id INT NOT NULL PRIMARY KEY,
  pid INTEGER,
  srcuid INTEGER,
  sendtime DATETIME,
  remark VARCHAR(255),
  ztmsg INTEGER
);

CREATE TABLE intermsg_dests (
  id INT NOT NULL PRIMARY KEY,
  msgid INTEGER,
  destuid INTEGER,
  treated INTEGER
);

CREATE TABLE intermsg_files (
  id INT NOT NULL PRIMARY KEY,
  msgid INTEGER,
  filename VARCHAR(255),
  filetype VARCHAR(20),
  fileid INTEGER,
  flag INTEGER,
  fblob BLOB
);

CREATE TABLE auditxref (
  id INT NOT NULL PRIMARY KEY,
  fid INTEGER,
  userid INTEGER,
  required INTEGER,
  filename VARCHAR(255),
  audittime DATETIME,
  fblob BLOB
);

CREATE TABLE auditrecord (
  id INT NOT NULL PRIMARY KEY,
  auditxrefid INTEGER,
  auditcontent VARCHAR(4000),
  modifytime VARCHAR(50)
);

-- Positional: id, fileid, fileflag, updateflag, userid, note (always null).
CREATE TABLE relationxrefuser (
  id INT NOT NULL PRIMARY KEY,
  fileid INTEGER,
  fileflag INTEGER,
  updateflag INTEGER,
  userid INTEGER,
  note VARCHAR(255)
);

-- Positional: id, typename, remark.
CREATE TABLE mcontenttype (
  id INT NOT NULL PRIMARY KEY,
  typename VARCHAR(255),
  remark VARCHAR(255)
);

-- Positional: id, contents, contenttype, remark.
CREATE TABLE modifycontent (
  id INT NOT NULL PRIMARY KEY,
  contents VARCHAR(255),
  contenttype INTEGER,
  remark VARCHAR(255)
);

-- 6. Bookshelf ----------------------------------------------------------------

CREATE TABLE books (
  id INT NOT NULL PRIMARY KEY,
  name VARCHAR(255),
  type INTEGER,
  usedcount INTEGER,
  remark VARCHAR(255),
  spec INTEGER,
  fileid INTEGER,
  fimport_time DATETIME,
  create_time DATETIME,
  modify_time DATETIME,
  filesize INTEGER,
  fblob BLOB
);

CREATE TABLE ztcategory (
  cid INT NOT NULL PRIMARY KEY,
  pid INTEGER,
  category VARCHAR(255),
  type INTEGER,
  uid INTEGER
);

CREATE TABLE ztcatsbooks (
  cid INTEGER,
  bid INTEGER
);

-- The shelf inserts name uid and bid only, so id is no declared key.
CREATE TABLE userbooks (
  id INTEGER,
  uid INTEGER,
  bid INTEGER
);

-- 7. Layers and reference drawings ------------------------------------------

-- Positional: id, name, remark.
CREATE TABLE xr_layertype (
  id INT NOT NULL PRIMARY KEY,
  name VARCHAR(127),
  remark VARCHAR(255)
);

-- Positional: id, layername, layertype, layercolor, remark.
CREATE TABLE xr_layermanager (
  id INT NOT NULL PRIMARY KEY,
  layername VARCHAR(255),
  layertype INTEGER,
  layercolor INTEGER,
  remark VARCHAR(255)
);

CREATE TABLE xr_gist (
  id INT NOT NULL PRIMARY KEY,
  name VARCHAR(255),
  number VARCHAR(50)
);

CREATE TABLE xr_xrefdelgistid (
  id INT NOT NULL PRIMARY KEY,
  xrefid INTEGER,
  xrefversion INTEGER,
  gistid INTEGER
);

CREATE TABLE xr_cadxref (
  id INT NOT NULL,
  version INT NOT NULL,
  name VARCHAR(255),
  insertpntx FLOAT,
  insertpnty FLOAT,
  pid INTEGER,
  regionid INTEGER,
  specid INTEGER,
  fblob BLOB,
  PRIMARY KEY (id, version)
);

CREATE TABLE xr_region (
  id INT NOT NULL PRIMARY KEY,
  regionname VARCHAR(255),
  insertpntnumber VARCHAR(50),
  insertpntx FLOAT,
  insertpnty FLOAT,
  parentid INTEGER,
  pid INTEGER
);

CREATE TABLE xr_xreflayermanager (
  id INT NOT NULL PRIMARY KEY,
  xrefid INTEGER,
  xrefversion INTEGER,
  layername VARCHAR(255),
  layertype INTEGER
);

-- 8. Settings and logs --------------------------------------------------------

-- Positional: zusys_name, zusys_value.
CREATE TABLE setupdesk (
  zusys_name VARCHAR(100) NOT NULL PRIMARY KEY,
  zusys_value VARCHAR(1000)
);

CREATE TABLE zunro_log (
  id INT NOT NULL PRIMARY KEY,
  operator_name VARCHAR(50),
  op_time DATETIME DEFAULT (GETDATE()),
  operate VARCHAR(1000),
  state VARCHAR(255),
  type INTEGER,
  projname VARCHAR(255)
);

CREATE TABLE pathtab (
  pathid INT NOT NULL PRIMARY KEY,
  cwdpath VARCHAR(512),
  zu_type INTEGER
);

-- 9. Distributed storage servers ---------------------------------------------

CREATE TABLE dbconfig (
  id INT NOT NULL PRIMARY KEY,
  serverip VARCHAR(100),
  servername VARCHAR(100),
  remark VARCHAR(255)
);

-- 10. Lookups by a foreign key ------------------------------------------------

-- Every table a program reads by the row it belongs to: without these a
-- project's drawings, a drawing's versions and a user's messages are found by
-- reading the whole table, whose cost then grows with the catalog. Written
-- IF NOT EXISTS: zunro-initdb --convert gives them to existing catalogs by
-- running these same statements.
CREATE INDEX IF NOT EXISTS assign_pid ON assign (pid);
CREATE INDEX IF NOT EXISTS assign_userid ON assign (userid);
CREATE INDEX IF NOT EXISTS project_departments_pid ON project_departments (pid);
CREATE INDEX IF NOT EXISTS doccatalogs_pid ON doccatalogs (pid);
CREATE INDEX IF NOT EXISTS docfiles_cid ON docfiles (cid);
CREATE INDEX IF NOT EXISTS drfiles_pid ON drfiles (pid);
CREATE INDEX IF NOT EXISTS drfiles_srcfid ON drfiles (srcfid);
CREATE INDEX IF NOT EXISTS drattributes_pid ON drattributes (pid);
CREATE INDEX IF NOT EXISTS drfilexref_fid ON drfilexref (fid);
CREATE INDEX IF NOT EXISTS drxrefoptimize_fid ON drxrefoptimize (fid);
CREATE INDEX IF NOT EXISTS drtempfiles_uid ON drtempfiles (uid);
CREATE INDEX IF NOT EXISTS security_fid ON security (fid);
CREATE INDEX IF NOT EXISTS security_userid ON security (userid);
CREATE INDEX IF NOT EXISTS batchprnstat_fid ON batchprnstat (fid);
CREATE INDEX IF NOT EXISTS doc4dwg_dwg_fid ON doc4dwg (dwg_fid);
CREATE INDEX IF NOT EXISTS lenddwgfiles_msgid ON lenddwgfiles (msgid);
CREATE INDEX IF NOT EXISTS stemplates_pid ON stemplates (pid);
CREATE INDEX IF NOT EXISTS stemplates_sfid ON stemplates (sfid);
CREATE INDEX IF NOT EXISTS stconfig_sfid ON stconfig (sfid);
CREATE INDEX IF NOT EXISTS dwglistdrawdata_stampid ON dwglistdrawdata (stampid);
CREATE INDEX IF NOT EXISTS oldstattributes_oid ON oldstattributes (oid);
CREATE INDEX IF NOT EXISTS groupmsgtab_msgid ON groupmsgtab (msgid);
CREATE INDEX IF NOT EXISTS groupmsgtab_uid ON groupmsgtab (uid);
CREATE INDEX IF NOT EXISTS intermsg_dests_msgid ON intermsg_dests (msgid);
CREATE INDEX IF NOT EXISTS intermsg_files_msgid ON intermsg_files (msgid);
CREATE INDEX IF NOT EXISTS ztmsg_files_msgid ON ztmsg_files (msgid);
CREATE INDEX IF NOT EXISTS auditxref_fid ON auditxref (fid);
CREATE INDEX IF NOT EXISTS auditrecord_auditxrefid ON auditrecord (auditxrefid);
CREATE INDEX IF NOT EXISTS ztcatsbooks_cid ON ztcatsbooks (cid);
CREATE INDEX IF NOT EXISTS userbooks_uid ON userbooks (uid);
CREATE INDEX IF NOT EXISTS xr_region_pid ON xr_region (pid);
CREATE INDEX IF NOT EXISTS xr_xrefdelgistid_xrefid ON xr_xrefdelgistid (xrefid);
CREATE INDEX IF NOT EXISTS xr_xreflayermanager_xrefid ON xr_xreflayermanager (xrefid);
CREATE INDEX IF NOT EXISTS role_user_userid ON role_user (userid);
CREATE INDEX IF NOT EXISTS role_right_roleid ON role_right (roleid);
CREATE INDEX IF NOT EXISTS group_role_groupid ON group_role (groupid);
CREATE INDEX IF NOT EXISTS userrights_userid ON userrights (userid);
CREATE INDEX IF NOT EXISTS project_rights_userid ON project_rights (userid);
