// 3D test shapes live beside this file.
