#pragma once
// The storage engine in one include: connection, tables, queries, fields, links.
#include "data/DataLink.h"
#include "data/DataSet.h"
#include "data/Database.h"
#include "data/Error.h"
#include "data/Field.h"
#include "data/Format.h"
#include "data/Query.h"
#include "data/Schema.h"
#include "data/Table.h"
