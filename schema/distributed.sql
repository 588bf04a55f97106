-- Catalog "Zunro_distributed" of a distributed storage server: the file
-- contents of the drawings of projects stored there. Every other row stays in
-- the main catalog.

-- A document archive inserts a row naming only fid (its one version is 0).
CREATE TABLE drfilehistory (
  fid INT NOT NULL,
  version INT NOT NULL DEFAULT 0,
  fblob BLOB,
  PRIMARY KEY (fid, version)
);

CREATE TABLE drsrcfiles (
  id INT NOT NULL PRIMARY KEY,
  srcfblob BLOB
);
