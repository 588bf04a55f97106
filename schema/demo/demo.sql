-- The demo catalog of `make run` only (zunro-initdb's catalogs stay empty of
-- these): what the first check-in of the README needs before a project can
-- be added and a drawing filed under a specialty.

-- A base type, without which a project cannot be saved.
INSERT INTO basetype (id, name) VALUES (1, '独立基础');

-- The administrator works in 建筑, so the login finds a specialty for the
-- check-ins and the member grid offers the administrator in that row.
INSERT INTO user_specialities (userid, specialty) VALUES (1, 1);
