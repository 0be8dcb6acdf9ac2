// The grid model under the offscreen platform: painting reads only the row cache, so the
// engine's record position and the dataset's current record stay where they were; the cache
// follows the dataset's changes.
#include "ui/dataset_table_model.h"

#include <QTableView>

#include "engine/dataset/dataset_testing.h"
#include "engine/dataset/qn_table.h"
#include "engine/storage/navigation.h"

namespace {

class DatasetTableModelTest : public dataset_testing::IndexedDatasetTest {
 protected:
  void SetUp() override {
    IndexedDatasetTest::SetUp();
    table("CLIENT", {{"NUMBER", 'C', 4}, {"NAME", 'C', 10}},
          {{"B", "B\xE4ker"}, {"A", "Adams"}, {"C", "Cole"}, {"D", "Dale"}});
    clients.SetTable(dir.path().string(), "CLIENT.dbf");
    clients.IndexList = {"NUMBER,F,F,NUMBER", ""};
    clients.SetIndexName("NUMBER");
    clients.Open();
  }
  std::int32_t engineRecord() {
    qn::Select(clients.AreaNumber());
    return qn::RecNo();
  }
  qn::TQnTable clients{"TblClient"};
};

TEST_F(DatasetTableModelTest, PaintingNeverMovesTheRecord) {
  ASSERT_TRUE(clients.FindKey("C"));
  ui::DatasetTableModel model(clients);
  const std::int32_t before = engineRecord();
  ASSERT_EQ(clients.FieldByName("NAME").AsString(), "Cole");
  EXPECT_EQ(model.rowCount(), 4);
  EXPECT_EQ(model.currentRow(), 2);

  QTableView view;
  view.setModel(&model);
  view.resize(400, 300);
  view.show();
  // Whatever the other windows did to the engine, painting does not move it back or on.
  qn::Select(clients.AreaNumber());
  qn::GO(1);
  const std::int32_t moved = engineRecord();
  for (int i = 0; i < 3; ++i) view.grab();
  for (int row = 0; row < model.rowCount(); ++row) model.data(model.index(row, 1));
  EXPECT_EQ(engineRecord(), moved);
  EXPECT_EQ(clients.FieldByName("NAME").AsString(), "Cole");
  EXPECT_NE(before, 0);

  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "NAME");
  EXPECT_EQ(model.data(model.index(0, 1)).toString(), "Adams");
  EXPECT_EQ(model.data(model.index(1, 1)).toString(), QString::fromUtf8("B\u00e4ker")) << "1252 text";
}

TEST_F(DatasetTableModelTest, CacheFollowsTheDataset) {
  ui::DatasetTableModel model(clients);
  clients.First();
  clients.Edit();
  clients.FieldByName("NAME").SetAsString("Abbott");
  EXPECT_EQ(model.data(model.index(0, 1)).toString(), "Abbott") << "the edited row";
  clients.Post();
  clients.SetRange("B", "C");
  EXPECT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.data(model.index(1, 0)).toString(), "C");
  EXPECT_EQ(model.currentRow(), 0) << "the range put the dataset on its first record";
  clients.Close();
  EXPECT_EQ(model.rowCount(), 0);
}

}  // namespace
